#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <memory>

#include <sys/stat.h>

#include <QFile>

#include "data/ConnectionSetup.h"
#include "data/Database.h"
#include "data/SecretStore.h"
#include "data/Settings.h"
#include "support/ScriptedPrompts.h"
#include "support/SecretServiceStandIn.h"
#include "support/TestDatabase.h"
#include "support/TestSupport.h"
#include "support/VerifyResult.h"

namespace {

// Scripted answers, and a wait for the keychain as the program's window waits.
class WaitingPrompts : public ScriptedPrompts {
public:
    int waits = 0;
    bool waitFor(const QString& message, const std::function<bool()>& answered) override {
        ++waits;
        m_waitedWith = message;
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (answered()) loop.quit();
        });
        poll.start(20);
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
        return answered();
    }

private:
    QString m_waitedWith;
};

int modeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return int(st.st_mode & 07777);
}

QByteArray contentOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// The keychain on a private D-Bus session, through a Secret Service that answers each unlock
// late, as a clerk answering the desktop's unlock dialog does.
class TestSecretStore : public QObject {
    Q_OBJECT

    static constexpr int kAnswerAfterMs = 800;
    std::unique_ptr<SecretServiceStandIn> m_service;

    // Waits as the program's window does, until the answer comes.
    static bool waitForIt(const std::function<bool()>& answered, int* calls) {
        ++*calls;
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (answered()) loop.quit();
        });
        poll.start(20);
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
        return answered();
    }

private slots:
    void initTestCase() {
        testsupport::initEnvironment();
        m_service = std::make_unique<SecretServiceStandIn>(kAnswerAfterMs);
        QVERIFY2(m_service->isRunning(), qPrintable(m_service->whyNot()));
        secrets::setAnswerDeadline(200);
    }

    void cleanupTestCase() { m_service.reset(); }

    // Nobody waits: the call gives up at its deadline, and the answer that comes afterwards
    // lands nowhere harmful. A write still takes effect.
    void aLateAnswerIsHarmless_data() {
        QTest::addColumn<QString>("operation");
        QTest::newRow("write") << "write";
        QTest::newRow("read") << "read";
        QTest::newRow("remove") << "remove";
    }
    void aLateAnswerIsHarmless() {
        QFETCH(QString, operation);
        const QString account = QStringLiteral("late@host/db");
        int calls = 0;
        const auto waiter = [&calls](const std::function<bool()>& answered) {
            return waitForIt(answered, &calls);
        };
        if (operation != QLatin1String("write"))
            QVERIFY(secrets::writePassword(account, QStringLiteral("p}w;汉字"), waiter));
        m_service->lock();
        QTest::qWait(100);
        if (operation == QLatin1String("write"))
            QVERIFY(!secrets::writePassword(account, QStringLiteral("p}w;汉字")));
        else if (operation == QLatin1String("read"))
            QVERIFY(!secrets::readPassword(account));
        else
            QVERIFY(!secrets::removePassword(account));
        QTest::qWait(kAnswerAfterMs + 1000);  // the late answer arrives here

        // A removal given up on removed nothing; it is done when waited for.
        QCOMPARE(secrets::readPassword(account, waiter).value_or(QStringLiteral("(none)")),
                 QStringLiteral("p}w;汉字"));
        m_service->lock();
        QTest::qWait(100);
        QVERIFY(secrets::removePassword(account, waiter));
        QVERIFY(!secrets::readPassword(account, waiter));
    }

    // While the keyring asks to be unlocked the program waits for it instead of racing it.
    void unlockingIsWaitedFor() {
        const QString account = QStringLiteral("sa@127.0.0.1,1433/汽车租赁");
        int calls = 0;
        const auto waiter = [&calls](const std::function<bool()>& answered) {
            return waitForIt(answered, &calls);
        };
        m_service->lock();
        QTest::qWait(100);
        QVERIFY(secrets::writePassword(account, QStringLiteral("secret"), waiter));
        QCOMPARE(calls, 1);
        m_service->lock();
        QTest::qWait(100);
        QCOMPARE(secrets::readPassword(account, waiter).value_or(QString()),
                 QStringLiteral("secret"));
        QCOMPARE(calls, 2);
        QVERIFY(secrets::removePassword(account, waiter));
        QVERIFY(!secrets::readPassword(account, waiter));

        // Cancelled: nothing, at once; the late answer is harmless.
        m_service->lock();
        QTest::qWait(100);
        QVERIFY(!secrets::writePassword(account, QStringLiteral("x"),
                                        [](const std::function<bool()>&) { return false; }));
        QTest::qWait(kAnswerAfterMs + 1000);
    }

    // The old file's clear-text password moves to the keychain after the first connection that
    // works, and the file becomes private. Turning the keychain off takes the entry back; a
    // keychain that will not keep the password is told once.
    void theFilePasswordMovesToTheKeychain() {
        using namespace settings;
        if (TestDatabase::backendName() == QLatin1String("sqlite"))
            QSKIP("the embedded database has no password");
        TestDatabase server;
        const ConnectionSettings& s = server.settings();
        const QString file = settingsFilePath();
        const auto writeFile = [&](const QByteArray& useKeychain) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("[UserDefault]\r\nSqlDriver=" + s.qtDriverName().toUtf8() +
                    "\r\nSqlOdbcDriver=" + s.odbcDriver.toUtf8() + "\r\nSqlServer=" +
                    s.server.toUtf8() + "\r\nSqlDataBase=" + s.database.toUtf8() +
                    "\r\nSqlUser=" + s.user.toUtf8() + "\r\nSqlPSW=old;secret\r\n" + useKeychain);
            f.close();
            QVERIFY(QFile::setPermissions(file, QFileDevice::Permissions(0x6644)));
        };
        const QString account = s.user + '@' + s.server + '/' + s.database;

        writeFile("");
        m_service->lock();
        QTest::qWait(100);
        WaitingPrompts prompts;
        QVERIFY(openDatabaseFromSettings(prompts)->isOpen());
        QVERIFY2(prompts.shown().isEmpty(), qPrintable(prompts.shown().value(0).text));
        QCOMPARE(prompts.waits, 1);  // the keyring asked to be unlocked, and was waited for
        QCOMPARE(ReadSetting(kSqlPassword), QString());
        QVERIFY(!contentOf(file).contains("old;secret"));
        QCOMPARE(modeOf(file), 0600);
        QCOMPARE(secrets::readPassword(account).value_or(QString()), QStringLiteral("old;secret"));

        // The next start takes it from there, without a question.
        WaitingPrompts again;
        QVERIFY(openDatabaseFromSettings(again)->isOpen());
        QVERIFY(again.shown().isEmpty());

        // UseKeychain=0: the entry goes; the password is asked for.
        QVERIFY_RESULT(WriteSetting(kUseKeychain, QStringLiteral("0")));
        WaitingPrompts off;
        off.queueInput(QStringLiteral("old;secret"));
        QVERIFY(openDatabaseFromSettings(off)->isOpen());
        QCOMPARE(off.shown().size(), 1);
        QVERIFY(off.shown().first().question);
        QVERIFY(!secrets::readPassword(account));

        // A keychain that will not store it: told once, the password stays where it was.
        m_service->refuseWrites();
        QTest::qWait(100);
        writeFile("");
        WaitingPrompts gone;
        QVERIFY(openDatabaseFromSettings(gone)->isOpen());
        QCOMPARE(gone.shown().size(), 1);
        QCOMPARE(gone.shown().first().text, kKeychainMoveFailed);
        QCOMPARE(ReadSetting(kSqlPassword), QStringLiteral("old;secret"));
        QCOMPARE(modeOf(file), 0600);

        // A typed one: told once that it will be asked at each start, and not written anywhere.
        QVERIFY_RESULT(WriteSetting(kSqlPassword, QString()));
        WaitingPrompts typed;
        typed.queueInput(QStringLiteral("typed;pw"));
        QVERIFY(openDatabaseFromSettings(typed)->isOpen());
        QCOMPARE(typed.shown().size(), 2);
        QCOMPARE(typed.shown().at(1).text, kKeychainWriteFailed);
        QVERIFY(!contentOf(file).contains("typed;pw"));
    }
};

QTEST_GUILESS_MAIN(TestSecretStore)
#include "TestSecretStore.moc"
