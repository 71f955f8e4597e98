#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

#include "util/Result.h"

// Copies and checks of SQLite database files, through SQLite itself: a live database is copied
// with the online backup API, never as a file, so other desks may go on writing meanwhile.
namespace sqlitecopy {

// Pages copied so far and the database's page count, (0, 0) while a check runs whose length is
// not known; return false to stop the work, which then fails with kCancelled.
using Progress = std::function<bool(int done, int total)>;
inline const QString kCancelled = QStringLiteral("操作已取消。");

// Copies the database `source` into `target`, a new file with owner-only permissions (a file or
// link already there is refused).
Result<> copyDatabase(const QString& source, const QString& target, const Progress& progress = {});

// Puts the contents of `source` into the existing database `target` in one transaction, through
// SQLite, so a desk still connected to it sees either the old or the new database. Stopped by
// `progress`, it leaves `target` as it was.
Result<> replaceContents(const QString& source, const QString& target,
                         const Progress& progress = {});

// PRAGMA integrity_check on `path`, or with Check::Quick PRAGMA quick_check (pages, b-trees and
// records, about a third of the time; it leaves out whether every index agrees with its table,
// which a page-exact copy of a sound database cannot break): a failure with SQLite's own
// findings. Only for files of our own (copies we made, the shop's database): a hot journal in
// them would be rolled back.
enum class Check { Full, Quick };
Result<> checkIntegrity(const QString& path, const Progress& progress = {},
                        Check check = Check::Full);

// Why a file with these first 100 bytes and this size cannot be a SQLite database (not one at
// all, or cut short), so that it need not be read further; empty when it may be one.
QString headerRefusal(const QByteArray& head, qint64 size);

// What a backup file holds, as the clerk is shown it before a restore.
struct Contents {
    int schemaVersion = 0;  // 数据库版本; 0 for a database made before versions were kept
    qint64 cars = 0;
    qint64 customers = 0;
    qint64 contracts = 0;
};

// Checks that `path` is an intact SQLite file with this program's tables and nothing the
// program's own schema scripts do not create (a trigger, a view, a table or an index of someone
// else's), and counts its records. A file that is not SQLite, is damaged, lacks a table or holds
// a stranger is refused with a message that says so and names each stranger.
Result<Contents> inspect(const QString& path, const Progress& progress = {});

// The key of the newest row of the audit trail 操作日志 (0 when empty); a failure without it.
Result<qint64> lastTrailRow(const QString& path);

// The schema version a database file holds (0 without a version table).
Result<int> schemaVersion(const QString& path);

}  // namespace sqlitecopy
