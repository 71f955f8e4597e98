#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

#include "audit/Actor.h"
#include "backup/SqliteCopy.h"
#include "util/Result.h"

class Database;

// Backups and restores of the embedded database file. "Now" comes from the clock given, so the
// names and the retention can be tested over simulated days.
class DatabaseBackup {
public:
    using Clock = std::function<QDateTime()>;

    explicit DatabaseBackup(QString databasePath, Clock clock = &QDateTime::currentDateTime);

    const QString& databasePath() const { return m_databasePath; }
    QString folderPath() const;

    // A checked copy in the backups folder, then the retention. Gives the copy's path.
    Result<QString> backupNow(const sqlitecopy::Progress& progress = {});
    // A checked copy into `folder` (a USB stick, say); no retention there.
    Result<QString> backupTo(const QString& folder, const sqlitecopy::Progress& progress = {});

    // Every copy is checked with quick_check. The full integrity_check, which also finds an
    // index that disagrees with its table in the database itself, runs on a copy once a week.
    static constexpr int kFullCheckDays = 7;
    bool fullCheckDue() const;
    // integrity_check on `copy` (a copy just made by backupNow()); when it passes, the next one is
    // due in a week.
    Result<> checkFully(const QString& copy, const sqlitecopy::Progress& progress = {});

    // No copy of today yet: the first login of the day makes one.
    bool dueAtLogin() const;
    // The database changed after its newest copy (a newer trail row, or a newer file time than
    // the database had when the copy began): the exit makes one.
    bool dueAtExit() const;

    // What `backupFile` holds, after the checks a restore makes: a regular file, an intact
    // SQLite database with nothing in it that our schema scripts do not create, whose tables,
    // views, columns and version pass the check every connection makes; made by this program or
    // an older one. Checked on a private copy, never in place. `progress` may stop it.
    Result<sqlitecopy::Contents> inspect(const QString& backupFile,
                                         const sqlitecopy::Progress& progress = {}) const;
    // When the backup was made: from its name, else the file's time.
    static QDateTime madeAt(const QString& backupFile);

    // Checks `backupFile` again and brings the checked copy up to this program's version as a
    // connection would, keeps a copy of the current database in the backups folder (its path in
    // *keptCopy), then replaces the database's contents with the copy's. The caller closes its
    // connections before and opens them again after. On a failure or a stop by `progress` before
    // the replacement is done, the database has not changed. Only a manager restores (else
    // NotPermitted, nothing touched); the caller logs a refusal through rights::requireManager
    // before it closes its connections.
    Result<> restore(const Actor& actor, const QString& backupFile, QString* keptCopy = nullptr,
                     const sqlitecopy::Progress& progress = {});

    // Removes the scratch folders a restore killed in the middle left in the backups folder;
    // every backup does it first, and the first login of a start.
    void removeStaleScratch() const;
    // Writes into the restored database's own trail, on its new connection, that `actor` put it
    // back from `backupFile` and where the replaced one was kept.
    static Result<> recordRestore(Database& db, const Actor& actor, const QString& backupFile,
                                  const QString& keptCopy);

private:
    Result<QString> checkedCopy(const QString& target, const sqlitecopy::Progress& progress);
    QString fullCheckMarker() const;
    Result<sqlitecopy::Contents> checkOnCopy(const QString& backupFile, const QString& copy,
                                             bool upgrade,
                                             const sqlitecopy::Progress& progress) const;
    QDateTime lastChange() const;

    QString m_databasePath;
    Clock m_clock;
};
