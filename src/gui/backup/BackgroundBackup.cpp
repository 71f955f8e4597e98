#include "gui/backup/BackgroundBackup.h"

#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <memory>

#include "backup/DatabaseBackup.h"
#include "gui/util/DbMessages.h"
#include "gui/util/Dialogs.h"
#include "util/Messages.h"

namespace BackgroundBackup {

namespace {

struct Job {
    QThread* worker = nullptr;
    QPointer<QWidget> line;  // in the status bar
    std::atomic<bool> cancelled{false};
    std::atomic<bool> quiet{false};  // stopped by the program's end: nothing to tell
    std::atomic<int> done{0};
    std::atomic<int> total{0};
    Result<QString> made = Failure{};
};

std::shared_ptr<Job>& current() {
    static std::shared_ptr<Job> job;
    return job;
}

QWidget* progressLine(QWidget* window, const std::shared_ptr<Job>& job) {
    auto* main = qobject_cast<QMainWindow*>(window ? window->window() : nullptr);
    if (!main) return nullptr;
    auto* line = new QWidget(main);
    line->setObjectName(QStringLiteral("backupProgress"));
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("正在备份数据库…"), line));
    auto* bar = new QProgressBar(line);
    bar->setRange(0, 0);
    bar->setMaximumWidth(bar->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 20);
    layout->addWidget(bar);
    auto* cancel = new QPushButton(caption::kCancel, line);
    cancel->setObjectName(QStringLiteral("cmdCancelBackup"));
    QObject::connect(cancel, &QPushButton::clicked, line, [job, cancel] {
        job->cancelled = true;
        cancel->setEnabled(false);
    });
    layout->addWidget(cancel);
    auto* timer = new QTimer(line);
    QObject::connect(timer, &QTimer::timeout, bar, [job, bar] {
        bar->setMaximum(job->total);
        bar->setValue(job->done);
    });
    timer->start(100);
    main->statusBar()->addPermanentWidget(line);
    return line;
}

void finish(const std::shared_ptr<Job>& job) {
    job->worker->deleteLater();
    delete job->line;
    if (current() == job) current().reset();
    if (job->quiet) return;
    if (job->cancelled) {
        ShowMsg(QStringLiteral("备份已取消,没有留下文件。"), msgstyle::kInformation);
    } else if (!job->made) {
        showError(job->made);
    } else {
        ShowMsg(QStringLiteral("数据库已备份到:%1").arg(QDir::toNativeSeparators(*job->made)),
                msgstyle::kInformation);
    }
}

}  // namespace

bool running() {
    return current() != nullptr;
}

void start(QWidget* window, const QString& database, const QString& folder) {
    if (running()) return;
    auto job = std::make_shared<Job>();
    job->worker = QThread::create([job, database, folder] {
        job->made = DatabaseBackup(database).backupTo(folder, [&](int done, int total) {
            job->done = done;
            job->total = total;
            return !job->cancelled;
        });
    });
    job->line = progressLine(window, job);
    QObject::connect(job->worker, &QThread::finished, qApp, [job] { finish(job); });
    current() = job;
    job->worker->start();
}

void stopAndWait() {
    const std::shared_ptr<Job> job = current();
    if (!job) return;
    job->quiet = true;
    job->cancelled = true;
    job->worker->wait();
    // Its end is queued to the application object; handle it before going on.
    QCoreApplication::sendPostedEvents(qApp, QEvent::MetaCall);
}

}  // namespace BackgroundBackup
