#include "data/SecretStore.h"

#ifdef CARRENTAL_HAVE_KEYCHAIN
#include <qt6keychain/keychain.h>
#include <QEventLoop>
#include <QTimer>
#include <memory>
#endif

namespace secrets {

namespace {
const QString kService = QStringLiteral("carrental");

int& answerDeadline() {
    static int ms = 3000;
    return ms;
}

#ifdef CARRENTAL_HAVE_KEYCHAIN
// What a job reported. Shared with the job's own handler, so that an answer that comes after
// we stopped waiting lands here and not in a frame that is gone.
struct Answer {
    bool finished = false;
    bool ok = false;
    QString text;
};

// The job lives on the heap and deletes itself once it has finished, however late that is.
std::shared_ptr<const Answer> runJob(QKeychain::Job* job, const Waiter& waiter) {
    auto answer = std::make_shared<Answer>();
    job->setAutoDelete(true);
    QObject::connect(job, &QKeychain::Job::finished, job, [answer](QKeychain::Job* done) {
        answer->finished = true;
        answer->ok = done->error() == QKeychain::NoError;
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(done))
            answer->text = read->textData();
    });
    {
        // A session without a keychain daemon must not hang the start-up.
        QEventLoop loop;
        QObject::connect(job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(answerDeadline(), &loop, &QEventLoop::quit);
        job->start();
        if (!answer->finished) loop.exec();
    }
    if (!answer->finished && waiter) waiter([answer] { return answer->finished; });
    return answer;
}
#endif
}  // namespace

void setAnswerDeadline(int milliseconds) {
    answerDeadline() = milliseconds;
}

bool keychainAvailable() {
#ifdef CARRENTAL_HAVE_KEYCHAIN
    return true;  // whether a daemon answers is only known by trying
#else
    return false;
#endif
}

std::optional<QString> readPassword(const QString& account, const Waiter& waiter) {
#ifdef CARRENTAL_HAVE_KEYCHAIN
    auto* job = new QKeychain::ReadPasswordJob(kService);
    job->setKey(account);
    const auto answer = runJob(job, waiter);
    if (answer->finished && answer->ok) return answer->text;
#else
    Q_UNUSED(account);
    Q_UNUSED(waiter);
#endif
    return std::nullopt;
}

bool writePassword(const QString& account, const QString& password, const Waiter& waiter) {
#ifdef CARRENTAL_HAVE_KEYCHAIN
    auto* job = new QKeychain::WritePasswordJob(kService);
    job->setKey(account);
    job->setTextData(password);
    const auto answer = runJob(job, waiter);
    return answer->finished && answer->ok;
#else
    Q_UNUSED(account);
    Q_UNUSED(password);
    Q_UNUSED(waiter);
    return false;
#endif
}

bool removePassword(const QString& account, const Waiter& waiter) {
#ifdef CARRENTAL_HAVE_KEYCHAIN
    // The Secret Service deletes unlocked entries only: reading first has the keyring unlocked,
    // and tells whether there is anything to remove.
    auto* read = new QKeychain::ReadPasswordJob(kService);
    read->setKey(account);
    const auto found = runJob(read, waiter);
    if (!found->finished) return false;
    if (!found->ok) return true;  // nothing stored
    auto* job = new QKeychain::DeletePasswordJob(kService);
    job->setKey(account);
    const auto answer = runJob(job, waiter);
    return answer->finished && answer->ok;
#else
    Q_UNUSED(account);
    Q_UNUSED(waiter);
    return false;
#endif
}

}  // namespace secrets
