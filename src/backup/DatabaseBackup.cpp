#include "backup/DatabaseBackup.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

#include "audit/AuditLog.h"
#include "backup/BackupFolder.h"
#include "backup/ChosenFile.h"
#include "backup/ScratchFolder.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "data/SchemaCheck.h"
#include "data/SchemaUpgrade.h"
#include "util/Messages.h"
#include "util/PrivateFile.h"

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

// The time of the name itself: a link there is not followed.
QDateTime ownModified(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return {};
    return QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 +
                                          st.st_mtim.tv_nsec / 1000000);
}

// Best effort: a time that cannot be set leaves the file as it is.
void setOwnModified(const QString& path, const QDateTime& t) {
    const qint64 ms = t.toMSecsSinceEpoch();
    const struct timespec times[2] = {{0, UTIME_OMIT},
                                      {time_t(ms / 1000), long(ms % 1000) * 1000000}};
    static_cast<void>(
        ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW));
}

const QString kIncomplete =
    QStringLiteral("所选文件缺少本程序需要的以下内容,不是本系统完整的数据库备份,不能恢复:\n%1");
const QString kNotUpgraded = QStringLiteral("所选备份不能升级到本程序的数据库版本,不能恢复:\n%1");

bool cancelled(const Failure& failure) {
    return failure.text == sqlitecopy::kCancelled;
}

Failure failedBackup(const Failure& failure) {
    if (cancelled(failure)) return failure;
    return withContext(QStringLiteral("数据库备份失败:%1"), failure);
}

// The same check of tables, views, columns and version that every connection makes, on the
// copy; with `upgrade` also the same upgrade, so the copy is what the program will work on.
Result<> checkAsAtConnection(const QString& copy, bool upgrade) {
    Database db(ConnectionSettings{ConnectionSettings::Backend::Sqlite, {}, {}, {}, copy, {}});
    if (const Result<> opened = db.open(); !opened) return opened;
    const Result<SchemaReport> report = inspectSchema(db);
    if (!report) return report.failure();
    if (!report->missing.isEmpty())
        return Failure{kIncomplete.arg(report->missing.join(QLatin1Char('\n')))};
    if (report->version > schema::kSchemaVersion) return Failure{kTooNew.arg(report->version)};
    if (!upgrade) return {};
    const Result<SchemaStatus> status = prepareSchema(db);
    if (!status) return Failure{kNotUpgraded.arg(status.failure().text)};
    if (status->version < schema::kSchemaVersion)
        return Failure{kNotUpgraded.arg(status->notices.join(QLatin1Char('\n')))};
    return {};
}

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
    // It removes what it made when it fails; a file someone else put there stays as it is.
    if (const Result<> made = sqlitecopy::copyDatabase(m_databasePath, partial, progress); !made)
        return failedBackup(made.failure());
    // The copy is page-exact; the full check of the source comes once a week (checkFully()).
    Result<> made = sqlitecopy::checkIntegrity(partial, progress, sqlitecopy::Check::Quick);
    if (made) {
        // The copy holds at least the database as it was then: what dueAtExit() compares with.
        if (changed.isValid()) setOwnModified(partial, changed);
        if (::rename(QFile::encodeName(partial).constData(),
                     QFile::encodeName(target).constData()) != 0)
            made = Failure{QStringLiteral("无法写入备份文件 %1。").arg(target)};
    }
    if (!made) {
        QFile::remove(partial);
        return failedBackup(made.failure());
    }
    return target;
}

void DatabaseBackup::removeStaleScratch() const {
    ScratchFolder::removeStale(folderPath());
}

Result<QString> DatabaseBackup::backupNow(const sqlitecopy::Progress& progress) {
    const BackupFolder folder(m_databasePath);
    if (const Result<> ready = folder.ensure(); !ready)
        return withContext(QStringLiteral("数据库备份失败:%1"), ready.failure());
    removeStaleScratch();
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
    removeStaleScratch();
    return checkedCopy(QDir(folder).filePath(BackupFolder::fileNameFor(m_clock())), progress);
}

QString DatabaseBackup::fullCheckMarker() const {
    return QDir(folderPath()).filePath(QStringLiteral("last-full-check"));
}

bool DatabaseBackup::fullCheckDue() const {
    const QDateTime last = ownModified(fullCheckMarker());
    return !last.isValid() || last.addDays(kFullCheckDays) <= m_clock();
}

Result<> DatabaseBackup::checkFully(const QString& copy, const sqlitecopy::Progress& progress) {
    if (const Result<> sound = sqlitecopy::checkIntegrity(copy, progress); !sound)
        return withContext(QStringLiteral("数据库的完整性检查发现问题(检查的是备份 %1):%2")
                               .arg(QDir::toNativeSeparators(copy)),
                           sound.failure());
    // Only the marker's time counts; it holds nothing of the shop's. Neither its creation nor
    // its time goes through a link planted at its name.
    const QString marker = fullCheckMarker();
    if (!ownModified(marker).isValid()) static_cast<void>(privatefile::create(marker));
    setOwnModified(marker, m_clock());
    return {};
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

Result<sqlitecopy::Contents> DatabaseBackup::checkOnCopy(
    const QString& backupFile, const QString& copy, bool upgrade,
    const sqlitecopy::Progress& progress) const {
    if (const Result<> read =
            chosenfile::copyChosen(backupFile, copy, progress, &sqlitecopy::headerRefusal);
        !read)
        return read.failure();
    const Result<sqlitecopy::Contents> contents = sqlitecopy::inspect(copy, progress);
    if (!contents) return contents;
    const Result<int> current = sqlitecopy::schemaVersion(m_databasePath);
    if (!current) return current.failure();
    if (contents->schemaVersion > *current) return Failure{kTooNew.arg(contents->schemaVersion)};
    if (progress && !progress(0, 0)) return Failure{sqlitecopy::kCancelled};
    if (const Result<> same = checkAsAtConnection(copy, upgrade); !same) return same.failure();
    return contents;
}

Result<sqlitecopy::Contents> DatabaseBackup::inspect(const QString& backupFile,
                                                     const sqlitecopy::Progress& progress) const {
    const BackupFolder folder(m_databasePath);
    if (const Result<> ready = folder.ensure(); !ready) return ready.failure();
    const ScratchFolder scratch(folder.path());
    if (!scratch.valid())
        return Failure{QStringLiteral("无法创建临时文件夹:%1").arg(scratch.error())};
    return checkOnCopy(backupFile, scratch.filePath(QStringLiteral("backup.sqlite")), false,
                       progress);
}

Result<> DatabaseBackup::restore(const Actor& actor, const QString& backupFile, QString* keptCopy,
                                 const sqlitecopy::Progress& progress) {
    if (!actor.isManager()) return Failure{msg::kManagerOnly, Failure::Kind::NotPermitted};
    const BackupFolder folder(m_databasePath);
    if (const Result<> ready = folder.ensure(); !ready) return ready.failure();
    // The checks run on the very copy that is restored, so what was checked is what goes in.
    const ScratchFolder scratch(folder.path());
    if (!scratch.valid())
        return Failure{QStringLiteral("无法创建临时文件夹:%1").arg(scratch.error())};
    const QString copy = scratch.filePath(QStringLiteral("backup.sqlite"));
    if (const Result<sqlitecopy::Contents> checked = checkOnCopy(backupFile, copy, true, progress);
        !checked)
        return checked.failure();

    const QString kept = QDir(folder.path())
                             .filePath(m_clock().toString(QStringLiteral(
                                 "'carrental-'yyyyMMdd-HHmmss'-before-restore.sqlite'")));
    const Result<QString> saved = checkedCopy(kept, progress);
    if (!saved) return saved.failure();

    if (const Result<> replaced = sqlitecopy::replaceContents(copy, m_databasePath, progress);
        !replaced) {
        // Nothing was replaced, so the copy kept of the database is not needed.
        if (cancelled(replaced.failure())) {
            QFile::remove(kept);
            return replaced.failure();
        }
        if (keptCopy) *keptCopy = kept;
        return withContext(QStringLiteral("恢复数据库失败,原数据库保持不变:%1"),
                           replaced.failure());
    }
    if (keptCopy) *keptCopy = kept;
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
