#include "backup/DatabaseBackup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "audit/AuditLog.h"
#include "backup/BackupFolder.h"
#include "data/Database.h"

namespace {

const QString kTooNew =
    QStringLiteral("该备份由较新版本的程序生成(数据库版本 %1),本程序无法使用,请先升级程序。");

Failure withContext(const QString& context, const Failure& failure) {
    return {context.arg(failure.text), failure.kind};
}

QDateTime modified(const QString& path) {
    const QFileInfo info(path);
    return info.exists() ? info.lastModified() : QDateTime();
}

// A private copy of a file that nobody writes to, for checks that must not touch the original.
class Scratch {
public:
    explicit Scratch(const QString& folder)
        : m_dir(QDir(folder).filePath(QStringLiteral("restore-XXXXXX"))) {}
    Result<QString> copyOf(const QString& file) {
        if (!m_dir.isValid())
            return Failure{QStringLiteral("无法创建临时文件夹:%1").arg(m_dir.errorString())};
        const QString copy = m_dir.filePath(QStringLiteral("backup.sqlite"));
        QFile source(file);
        if (!source.copy(copy))
            return Failure{
                QStringLiteral("无法读取备份文件 %1:%2").arg(file, source.errorString())};
        QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return copy;
    }

private:
    QTemporaryDir m_dir;
};

}  // namespace

DatabaseBackup::DatabaseBackup(QString databasePath, Clock clock)
    : m_databasePath(std::move(databasePath)), m_clock(std::move(clock)) {}

QString DatabaseBackup::folderPath() const {
    return BackupFolder(m_databasePath).path();
}

Result<QString> DatabaseBackup::checkedCopy(const QString& target,
                                            const sqlitecopy::Progress& progress) {
    // Under a temporary name until checked: a dated name always stands for a good copy.
    const QString partial = target + QStringLiteral(".partial");
    const QDateTime changed = lastChange();
    Result<> made = sqlitecopy::copyDatabase(m_databasePath, partial, progress);
    if (made) made = sqlitecopy::checkIntegrity(partial);
    if (made) {
        // The copy holds at least the database as it was then: what dueAtExit() compares with.
        QFile copy(partial);
        if (changed.isValid() && copy.open(QIODevice::ReadWrite))
            copy.setFileTime(changed, QFileDevice::FileModificationTime);
        copy.close();
        QFile::remove(target);
        if (!QFile::rename(partial, target))
            made = Failure{QStringLiteral("无法写入备份文件 %1。").arg(target)};
    }
    if (!made) {
        QFile::remove(partial);
        return withContext(QStringLiteral("数据库备份失败:%1"), made.failure());
    }
    return target;
}

Result<QString> DatabaseBackup::backupNow(const sqlitecopy::Progress& progress) {
    const BackupFolder folder(m_databasePath);
    if (const Result<> ready = folder.ensure(); !ready)
        return withContext(QStringLiteral("数据库备份失败:%1"), ready.failure());
    const Result<QString> copy = checkedCopy(folder.filePath(m_clock()), progress);
    if (!copy) return copy;
    if (const Result<> pruned = folder.prune(); !pruned)
        return withContext(QStringLiteral("备份已完成,但%1"), pruned.failure());
    return copy;
}

Result<QString> DatabaseBackup::backupTo(const QString& folder,
                                         const sqlitecopy::Progress& progress) {
    if (!QFileInfo(folder).isDir())
        return Failure{QStringLiteral("数据库备份失败:文件夹 %1 不存在。").arg(folder)};
    return checkedCopy(QDir(folder).filePath(BackupFolder::fileNameFor(m_clock())), progress);
}

bool DatabaseBackup::dueAtLogin() const {
    const QDate today = m_clock().date();
    for (const QDateTime& t : BackupFolder(m_databasePath).copies()) {
        if (t.date() == today) return false;
    }
    return true;
}

QDateTime DatabaseBackup::lastChange() const {
    // A committed write may still sit in the write-ahead log, not yet in the file itself.
    return std::max(modified(m_databasePath), modified(m_databasePath + QStringLiteral("-wal")));
}

bool DatabaseBackup::dueAtExit() const {
    const BackupFolder folder(m_databasePath);
    const QList<QDateTime> copies = folder.copies();
    if (copies.isEmpty()) return true;
    const QString newest = folder.filePath(copies.last());
    // Every write of the program leaves a trail row, so a newer row is a change for certain;
    // the file times catch what other tools wrote.
    const Result<qint64> live = sqlitecopy::lastTrailRow(m_databasePath);
    const Result<qint64> copied = sqlitecopy::lastTrailRow(newest);
    if (live && copied && *live != *copied) return true;
    return lastChange() > modified(newest);
}

QDateTime DatabaseBackup::madeAt(const QString& backupFile) {
    if (const auto t = BackupFolder::timeOf(QFileInfo(backupFile).fileName())) return *t;
    return modified(backupFile);
}

Result<sqlitecopy::Contents> DatabaseBackup::inspect(const QString& backupFile) const {
    const BackupFolder folder(m_databasePath);
    if (const Result<> ready = folder.ensure(); !ready) return ready.failure();
    Scratch scratch(folder.path());
    const Result<QString> copy = scratch.copyOf(backupFile);
    if (!copy) return copy.failure();
    const Result<sqlitecopy::Contents> contents = sqlitecopy::inspect(*copy);
    if (!contents) return contents;
    const Result<int> current = sqlitecopy::schemaVersion(m_databasePath);
    if (!current) return current.failure();
    if (contents->schemaVersion > *current) return Failure{kTooNew.arg(contents->schemaVersion)};
    return contents;
}

Result<> DatabaseBackup::restore(const QString& backupFile, QString* keptCopy) {
    const BackupFolder folder(m_databasePath);
    if (const Result<> ready = folder.ensure(); !ready) return ready.failure();
    // The checks run on the very copy that is restored, so what was checked is what goes in.
    Scratch scratch(folder.path());
    const Result<QString> copy = scratch.copyOf(backupFile);
    if (!copy) return copy.failure();
    const Result<sqlitecopy::Contents> contents = sqlitecopy::inspect(*copy);
    if (!contents) return contents.failure();
    const Result<int> current = sqlitecopy::schemaVersion(m_databasePath);
    if (!current) return current.failure();
    if (contents->schemaVersion > *current) return Failure{kTooNew.arg(contents->schemaVersion)};

    const QString kept = QDir(folder.path())
                             .filePath(m_clock().toString(QStringLiteral(
                                 "'carrental-'yyyyMMdd-HHmmss'-before-restore.sqlite'")));
    const Result<QString> saved = checkedCopy(kept, {});
    if (!saved) return saved.failure();
    if (keptCopy) *keptCopy = kept;

    if (const Result<> replaced = sqlitecopy::replaceContents(*copy, m_databasePath); !replaced)
        return withContext(QStringLiteral("恢复数据库失败,原数据库保持不变:%1"),
                           replaced.failure());
    return sqlitecopy::checkIntegrity(m_databasePath);
}

Result<> DatabaseBackup::recordRestore(Database& db, const Actor& actor, const QString& backupFile,
                                       const QString& keptCopy) {
    Transaction tx(db);
    if (!tx.isActive()) return tx.failure();
    const Result<> logged = AuditLog::recordEvent(
        db, actor, AuditLog::kRestore,
        {{QStringLiteral("备份文件"), QDir::toNativeSeparators(backupFile)},
         {QStringLiteral("恢复前另存为"), QDir::toNativeSeparators(keptCopy)}});
    if (!logged) return logged;
    return tx.commit();
}
