#include "gui/backup/BackupCommands.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <memory>
#include <optional>

#include "audit/AuditLog.h"
#include "audit/Rights.h"
#include "backup/DatabaseBackup.h"
#include "backup/ServerBackup.h"
#include "data/Database.h"
#include "data/SchemaUpgrade.h"
#include "gui/backup/BackgroundBackup.h"
#include "gui/backup/BackupPaths.h"
#include "gui/util/DbMessages.h"
#include "gui/util/Dialogs.h"
#include "shell/Session.h"
#include "util/Helpers.h"
#include "util/Messages.h"

namespace BackupCommands {

namespace {

const QString kAskRestore = QStringLiteral(
    "备份时间:%1\n车辆 %2 辆,客户 %3 位,租赁合同 %4 份。\n\n"
    "恢复后,当前数据库的全部内容将被这份备份替换(当前数据库会先另存到备份文件夹)。"
    "是否恢复?");
const QString kRestoreCancelled = QStringLiteral("恢复已取消,数据库没有改变。");
const QString kAutoBackupFailed = QStringLiteral("自动备份未能完成,您可以继续工作。\n%1");

// The embedded database, or nothing after telling the clerk how a server is backed up.
const Database* embeddedDatabase() {
    Database& db = CurrentDb();
    if (db.settings().isServer()) {
        ShowMsg(serverBackupNote(db.settings()), msgstyle::kInformation);
        return nullptr;
    }
    return &db;
}

QPointer<QThread>& runningSlot() {
    static QPointer<QThread> running;
    return running;
}

// Set while a backup or restore of the clerk's runs, so a second one is never started on top.
bool& commandRunning() {
    static bool running = false;
    return running;
}

class CommandGuard {
    Q_DISABLE_COPY(CommandGuard)

public:
    CommandGuard() : m_entered(!commandRunning()) { commandRunning() = true; }
    ~CommandGuard() {
        if (m_entered) commandRunning() = false;
    }
    bool entered() const { return m_entered; }

private:
    bool m_entered;
};

// Stays up until the work behind it ends: a cancel, by 取消, Escape or closing it, only asks the
// work to stop.
class WaitDialog : public QProgressDialog {
public:
    using QProgressDialog::QProgressDialog;

protected:
    void reject() override { emit canceled(); }
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        reject();
    }
};

// A check or restore of a large database takes seconds: it runs on a worker thread while the
// window goes on painting and its timers fire. The wait line is modal from the first moment,
// so the clerk cannot start anything else (or close the window) until the work is done; the
// database is being replaced meanwhile.
class WaitLine {
    Q_DISABLE_COPY(WaitLine)

public:
    using Work = std::function<void(const sqlitecopy::Progress& progress)>;

    WaitLine(QWidget* parent, const QString& label)
        : m_dialog(label, caption::kCancel, 0, 0, parent) {
        m_dialog.setObjectName(QStringLiteral("backupProgress"));
        m_dialog.setWindowTitle(AppTitle());
        m_dialog.setWindowModality(Qt::ApplicationModal);
        m_dialog.setAutoReset(false);
        m_dialog.setAutoClose(false);
        // Set directly: the dialog's own setValue() runs the event loop from inside the loop.
        m_bar = new QProgressBar(&m_dialog);
        m_bar->setRange(0, 0);
        m_dialog.setBar(m_bar);
        QObject::disconnect(&m_dialog, &QProgressDialog::canceled, &m_dialog,
                            &QProgressDialog::cancel);
        QObject::connect(&m_dialog, &QProgressDialog::canceled, &m_dialog, [this] {
            m_cancelled = true;
            m_dialog.setLabelText(QStringLiteral("正在取消…"));
        });
    }

    // Runs `work` on a worker, after the login's copy if that is still being made. True when
    // the clerk asked to cancel.
    bool run(const Work& work) {
        m_dialog.show();
        if (const QPointer<QThread> login = runningSlot()) {
            QEventLoop loginDone;
            QObject::connect(login, &QThread::finished, &loginDone, &QEventLoop::quit);
            if (!login->isFinished()) loginDone.exec();
        }
        // The login's outcome is queued to the application object; tell it before going on.
        QCoreApplication::sendPostedEvents(qApp, QEvent::MetaCall);

        std::atomic<int> done{0};
        std::atomic<int> total{0};
        QThread* worker = QThread::create([&] {
            work([&](int d, int t) {
                done = d;
                total = t;
                return !m_cancelled;
            });
        });
        QEventLoop workDone;
        QObject::connect(worker, &QThread::finished, &workDone, &QEventLoop::quit);
        QTimer shown;
        QObject::connect(&shown, &QTimer::timeout, m_bar, [&] {
            m_bar->setMaximum(total);
            m_bar->setValue(done);
        });
        shown.start(100);
        worker->start();
        workDone.exec();
        worker->wait();
        delete worker;
        m_dialog.reset();  // also stops the timer that would show it again later
        m_dialog.hide();
        return m_cancelled;
    }

private:
    WaitDialog m_dialog;
    QProgressBar* m_bar = nullptr;  // the dialog's
    std::atomic<bool> m_cancelled{false};
};

// The embedded database's path when an automatic copy is due, else the empty text.
QString dueDatabase(bool (DatabaseBackup::*due)() const) {
    // Never the first connection: that would ask for settings at a moment nobody expects it.
    if (!hasCurrentDb()) return {};
    const Database& db = CurrentDb();
    if (db.settings().isServer() || !db.isOpen()) return {};
    if (!(DatabaseBackup(db.settings().database).*due)()) return {};
    return db.settings().database;
}

void tellIfFailed(const Result<QString>& made) {
    if (!made) ShowMsg(kAutoBackupFailed.arg(made.failure().text), msgstyle::kInformation);
}

// Set while the program ends: the login's copy or check then stops rather than holding it up.
std::atomic<bool>& backgroundStopped() {
    static std::atomic<bool> stopped{false};
    return stopped;
}

}  // namespace

void waitForBackgroundBackup() {
    QThread* running = runningSlot();
    if (!running) return;
    running->wait();
    // Its outcome is queued to the application object; tell it before going on.
    QCoreApplication::sendPostedEvents(qApp, QEvent::MetaCall);
}

QThread* backupAtLogin() {
    // What a restore killed in the middle left goes first, whether a copy is due or not.
    // A restore under way holds its folder's lock, so it keeps it.
    if (hasCurrentDb() && !CurrentDb().settings().isServer())
        DatabaseBackup(CurrentDb().settings().database).removeStaleScratch();
    const QString path = dueDatabase(&DatabaseBackup::dueAtLogin);
    if (path.isEmpty() || (runningSlot() && runningSlot()->isRunning())) return nullptr;
    // A large database takes seconds to copy and check: the clerk starts work meanwhile.
    auto made = std::make_shared<Result<QString>>(Failure{});
    auto sound = std::make_shared<Result<>>();
    QThread* worker = QThread::create([path, made, sound] {
        const sqlitecopy::Progress progress = [](int, int) { return !backgroundStopped(); };
        DatabaseBackup backup(path);
        *made = backup.backupNow(progress);
        if (*made && backup.fullCheckDue()) *sound = backup.checkFully(**made, progress);
    });
    QObject::connect(worker, &QThread::finished, qApp, [worker, made, sound] {
        worker->deleteLater();
        if (backgroundStopped()) return;  // the program is ending; nothing went wrong
        tellIfFailed(*made);
        if (!*sound) ShowMsg(sound->failure().text, msgstyle::kInformation);
    });
    runningSlot() = worker;
    worker->start();
    return worker;
}

void backupAtExit() {
    // A copy under way (the login's, or one into a chosen folder) stops cleanly, nothing of it
    // stays; the exit's own copy follows when one is due.
    backgroundStopped() = true;
    BackgroundBackup::stopAndWait();
    waitForBackgroundBackup();
    backgroundStopped() = false;
    const QString path = dueDatabase(&DatabaseBackup::dueAtExit);
    if (path.isEmpty()) return;
    tellIfFailed(DatabaseBackup(path).backupNow());
}

void backupToFolder(QWidget* parent) {
    if (commandRunning() || BackgroundBackup::running()) return;
    const CommandGuard guard;
    const Database* db = embeddedDatabase();
    if (!db) return;
    const QString folder =
        BackupPaths::choose(parent, BackupPaths::Pick::BackupFolder, QDir::homePath());
    if (folder.isEmpty()) return;
    BackgroundBackup::start(parent, db->settings().database, folder);
}

bool restoreFromFile(QWidget* parent) {
    if (BackgroundBackup::running()) return false;
    const CommandGuard guard;
    if (!guard.entered()) return false;
    if (LoginActor().name.isEmpty()) {
        ShowMsg(QStringLiteral("只有登录的管理员才能恢复数据库!"), msgstyle::kInformation);
        return false;
    }
    if (const Result<> allowed =
            rights::requireManager(CurrentDb(), LoginActor(), AuditLog::kRestore);
        !allowed)
        return showError(allowed);
    const Database* db = embeddedDatabase();
    if (!db) return false;
    const ConnectionSettings settings = db->settings();
    const QString folderPath = DatabaseBackup(settings.database).folderPath();
    const QString file = BackupPaths::choose(parent, BackupPaths::Pick::BackupFile, folderPath);
    if (file.isEmpty()) return false;
    std::optional<Result<sqlitecopy::Contents>> contents;
    const bool checkCancelled =
        WaitLine(parent, QStringLiteral("正在检查备份文件…"))
            .run([&](const sqlitecopy::Progress& progress) {
                contents = DatabaseBackup(settings.database).inspect(file, progress);
            });
    if (checkCancelled) {
        ShowMsg(kRestoreCancelled, msgstyle::kInformation);
        return false;
    }
    if (!*contents) return showError(*contents);
    const QString question =
        kAskRestore
            .arg(DatabaseBackup::madeAt(file).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
            .arg((*contents)->cars)
            .arg((*contents)->customers)
            .arg((*contents)->contracts);
    if (ShowMsg(question, msgstyle::kQuestion | msgstyle::kDefaultNo) != msgstyle::kYes)
        return false;

    // The program's own connection goes first, so it cannot hold the old schema afterwards.
    // Whatever asks for the database meanwhile (the home screen's timer) hears it is busy,
    // rather than opening the file that is being replaced.
    auto standIn = std::make_unique<Database>(settings);
    standIn->refuse({msg::kDatabaseBusy, Failure::Kind::Busy});
    setCurrentDb(std::move(standIn));
    QString kept;
    std::optional<Result<>> restored;
    const bool restoreCancelled =
        WaitLine(parent, QStringLiteral("正在恢复数据库…"))
            .run([&](const sqlitecopy::Progress& progress) {
                restored =
                    DatabaseBackup(settings.database).restore(LoginActor(), file, &kept, progress);
            });
    auto reopened = std::make_unique<Database>(settings);
    Result<> opened = reopened->open();
    QStringList notices;
    if (opened) {
        // A backup made by an earlier version is brought up to date as at every connection.
        const Result<SchemaStatus> ready = prepareSchema(*reopened);
        if (!ready) {
            opened = ready.failure();
            reopened->refuse(ready.failure());
        } else {
            notices = ready->notices;
        }
    }
    setCurrentDb(std::move(reopened));
    // A cancel that came after the last step changes nothing: the database was replaced.
    if (restoreCancelled && !*restored) {
        ShowMsg(kRestoreCancelled, msgstyle::kInformation);
        return false;
    }
    if (!*restored) return showError(*restored);
    if (!opened) return showError(opened);
    if (!notices.isEmpty()) ShowMsg(notices.join(QStringLiteral("\n\n")), msgstyle::kInformation);
    QString done = QStringLiteral("数据库已恢复。恢复前的数据库已另存为:%1")
                       .arg(QDir::toNativeSeparators(kept));
    if (const Result<> logged =
            DatabaseBackup::recordRestore(CurrentDb(), LoginActor(), file, kept);
        !logged)
        done += QStringLiteral("\n但未能记入操作日志:%1").arg(logged.failure().text);
    ShowMsg(done, msgstyle::kInformation);
    return true;
}

}  // namespace BackupCommands
