#include "gui/backup/BackupCommands.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProgressDialog>
#include <QThread>
#include <memory>

#include "backup/DatabaseBackup.h"
#include "backup/ServerBackup.h"
#include "data/Database.h"
#include "data/SchemaUpgrade.h"
#include "gui/backup/BackupPaths.h"
#include "gui/util/DbMessages.h"
#include "gui/util/Dialogs.h"
#include "shell/Session.h"

namespace BackupCommands {

namespace {

const QString kAskRestore = QStringLiteral(
    "备份时间:%1\n车辆 %2 辆,客户 %3 位,租赁合同 %4 份。\n\n"
    "恢复后,当前数据库的全部内容将被这份备份替换(当前数据库会先另存到备份文件夹)。"
    "是否恢复?");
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

class Progress {
public:
    Progress(QWidget* parent, const QString& label)
        : m_dialog(label, QStringLiteral("取消"), 0, 0, parent) {
        m_dialog.setObjectName(QStringLiteral("backupProgress"));
        m_dialog.setWindowModality(Qt::WindowModal);
        m_dialog.setMinimumDuration(500);
    }
    sqlitecopy::Progress callback() {
        return [this](int done, int total) {
            m_dialog.setMaximum(total);
            m_dialog.setValue(done);
            return !m_dialog.wasCanceled();
        };
    }

private:
    QProgressDialog m_dialog;
};

QPointer<QThread>& runningSlot() {
    static QPointer<QThread> running;
    return running;
}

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

}  // namespace

void waitForBackgroundBackup() {
    QThread* running = runningSlot();
    if (!running) return;
    running->wait();
    // Its outcome is queued to the application object; tell it before going on.
    QCoreApplication::sendPostedEvents(qApp, QEvent::MetaCall);
}

QThread* backupAtLogin() {
    const QString path = dueDatabase(&DatabaseBackup::dueAtLogin);
    if (path.isEmpty() || (runningSlot() && runningSlot()->isRunning())) return nullptr;
    // A large database takes seconds to copy and check: the clerk starts work meanwhile.
    auto made = std::make_shared<Result<QString>>(Failure{});
    QThread* worker = QThread::create([path, made] { *made = DatabaseBackup(path).backupNow(); });
    QObject::connect(worker, &QThread::finished, qApp, [worker, made] {
        tellIfFailed(*made);
        worker->deleteLater();
    });
    runningSlot() = worker;
    worker->start();
    return worker;
}

void backupAtExit() {
    waitForBackgroundBackup();
    const QString path = dueDatabase(&DatabaseBackup::dueAtExit);
    if (path.isEmpty()) return;
    tellIfFailed(DatabaseBackup(path).backupNow());
}

void backupToFolder(QWidget* parent) {
    waitForBackgroundBackup();
    const Database* db = embeddedDatabase();
    if (!db) return;
    const QString folder =
        BackupPaths::choose(parent, BackupPaths::Pick::BackupFolder, QDir::homePath());
    if (folder.isEmpty()) return;
    DatabaseBackup backup(db->settings().database);
    Progress progress(parent, QStringLiteral("正在备份数据库…"));
    const Result<QString> made = backup.backupTo(folder, progress.callback());
    if (!made) {
        showError(made);
        return;
    }
    ShowMsg(QStringLiteral("数据库已备份到:%1").arg(QDir::toNativeSeparators(*made)),
            msgstyle::kInformation);
}

bool restoreFromFile(QWidget* parent) {
    if (LoginUserName().isEmpty()) {
        ShowMsg(QStringLiteral("只有登录的管理员才能恢复数据库!"), msgstyle::kInformation);
        return false;
    }
    waitForBackgroundBackup();
    const Database* db = embeddedDatabase();
    if (!db) return false;
    const ConnectionSettings settings = db->settings();
    DatabaseBackup backup(settings.database);
    const QString file =
        BackupPaths::choose(parent, BackupPaths::Pick::BackupFile, backup.folderPath());
    if (file.isEmpty()) return false;
    const Result<sqlitecopy::Contents> contents = backup.inspect(file);
    if (!contents) return showError(contents);
    const QString question =
        kAskRestore
            .arg(DatabaseBackup::madeAt(file).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
            .arg(contents->cars)
            .arg(contents->customers)
            .arg(contents->contracts);
    if (ShowMsg(question, msgstyle::kQuestion) != msgstyle::kYes) return false;

    // The program's own connection goes first, so it cannot hold the old schema afterwards.
    resetCurrentDb();
    QString kept;
    const Result<> restored = backup.restore(file, &kept);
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
    if (!restored) return showError(restored);
    if (!opened) return showError(opened);
    if (!notices.isEmpty()) ShowMsg(notices.join(QStringLiteral("\n\n")), msgstyle::kInformation);
    QString done = QStringLiteral("数据库已恢复。恢复前的数据库已另存为:%1")
                       .arg(QDir::toNativeSeparators(kept));
    if (const Result<> logged = DatabaseBackup::recordRestore(CurrentDb(), file, kept); !logged)
        done += QStringLiteral("\n但未能记入操作日志:%1").arg(logged.failure().text);
    ShowMsg(done, msgstyle::kInformation);
    return true;
}

}  // namespace BackupCommands
