#include "backup/SqliteCopy.h"

#include <sqlite3.h>
#include <QFile>
#include <QHash>

#include "data/Database.h"
#include "data/Schema.h"
#include "util/PrivateFile.h"

namespace {

const QString kNotDatabase = QStringLiteral("所选文件不是本系统的数据库备份。");
// The driver's own text goes on a line of its own, as with every SQLite failure told.
const QString kDamaged = QStringLiteral("数据库文件已损坏。\n%1");
const QString kMissingTable = QStringLiteral("所选文件缺少数据表“%1”,不是本系统的数据库备份。");
const QString kForeign =
    QStringLiteral("所选文件含有本程序不会建立的数据库对象,不是本系统的数据库备份,不能恢复:\n%1");
constexpr int kForeignShown = 20;

// A connection closed with its scope, whatever way the function leaves.
class Connection {
    Q_DISABLE_COPY(Connection)

public:
    Connection() = default;
    ~Connection() {
        if (m_db) sqlite3_close_v2(m_db);
    }
    bool open(const QString& path, int flags) {
        const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_busy_timeout(m_db, 10000);
            sqlite3_extended_result_codes(m_db, 1);
        }
        return rc == SQLITE_OK;
    }
    sqlite3* get() const { return m_db; }
    QString error() const {
        return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
    }

private:
    sqlite3* m_db = nullptr;
};

Failure failure(const QString& text) {
    return {text, Failure::Kind::Other};
}

// Every row's first column of `sql` as text, with `bound` bound to its one "?", if any.
Result<QStringList> column(sqlite3* db, const char* sql, const QString& bound = {}) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
        return failure(QString::fromUtf8(sqlite3_errmsg(db)));
    const QByteArray text = bound.toUtf8();
    if (!bound.isNull()) sqlite3_bind_text(stmt, 1, text.constData(), -1, SQLITE_TRANSIENT);
    QStringList rows;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        rows << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) return failure(QString::fromUtf8(sqlite3_errmsg(db)));
    return rows;
}

Result<bool> hasTable(sqlite3* db, const QString& name) {
    const Result<QStringList> found = column(
        db, "select name from sqlite_master where type in ('table','view') and name = ?", name);
    if (!found) return found.failure();
    return !found->isEmpty();
}

// An identifier quoted by SQLite itself, as its Qt driver would.
QByteArray quoted(const QString& name) {
    char* text = sqlite3_mprintf("\"%w\"", name.toUtf8().constData());
    const QByteArray out(text);
    sqlite3_free(text);
    return out;
}

Result<qint64> countRows(sqlite3* db, const QString& table) {
    const QByteArray sql = "select count(*) from " + quoted(table);
    const Result<QStringList> n = column(db, sql.constData());
    if (!n) return n.failure();
    return n->value(0).toLongLong();
}

Result<int> versionOf(sqlite3* db) {
    const Result<bool> has = hasTable(db, schema::kVersionTable);
    if (!has) return has.failure();
    if (!*has) return 0;
    const QByteArray sql =
        "select " + quoted(schema::kVersionColumn) + " from " + quoted(schema::kVersionTable);
    const Result<QStringList> v = column(db, sql.constData());
    if (!v) return v.failure();
    return v->value(0).toInt();
}

const QByteArray kMagic("SQLite format 3\0", 16);

bool looksLikeSqlite(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    return file.read(16) == kMagic;
}

// Lets `progress` stop a long statement: SQLite asks it every few thousand steps of its program.
class Interruptible {
    Q_DISABLE_COPY(Interruptible)

public:
    Interruptible(sqlite3* db, const sqlitecopy::Progress& progress)
        : m_db(db), m_progress(progress) {
        if (m_progress) sqlite3_progress_handler(m_db, 10000, &Interruptible::ask, this);
    }
    ~Interruptible() {
        if (m_progress) sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
    }
    bool stopped() const { return m_stopped; }

private:
    static int ask(void* self) {
        auto* me = static_cast<Interruptible*>(self);
        me->m_stopped = !me->m_progress(0, 0);
        return me->m_stopped ? 1 : 0;
    }
    sqlite3* m_db;
    const sqlitecopy::Progress& m_progress;
    bool m_stopped = false;
};

struct SchemaObject {
    QString type;
    QString name;
    QString table;
    bool operator==(const SchemaObject& o) const {
        return type == o.type && name == o.name && table == o.table;
    }
};

Result<QList<SchemaObject>> schemaObjects(sqlite3* db) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "select type, name, tbl_name from sqlite_master", -1, &stmt,
                           nullptr) != SQLITE_OK)
        return failure(QString::fromUtf8(sqlite3_errmsg(db)));
    QList<SchemaObject> objects;
    auto text = [&](int c) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)));
    };
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) objects.append({text(0), text(1), text(2)});
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) return failure(QString::fromUtf8(sqlite3_errmsg(db)));
    return objects;
}

// What the program's own schema script creates in an empty database. Every upgrade step only
// adds what that script has, so this is all that a database of any version of ours can hold.
Result<QList<SchemaObject>> ownSchemaObjects() {
    Connection fresh;
    if (!fresh.open(QStringLiteral(":memory:"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE))
        return failure(fresh.error());
    const QByteArray script = embeddedSqliteSchema().toUtf8();
    if (script.isEmpty()) return failure(QStringLiteral("程序中缺少数据库结构脚本。"));
    if (sqlite3_exec(fresh.get(), script.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        return failure(fresh.error());
    return schemaObjects(fresh.get());
}

// SQLite's own statistics (ANALYZE, PRAGMA optimize) steer its query planner and run nothing.
bool isStatistics(const SchemaObject& o) {
    return o.type == QLatin1String("table") && o.name.startsWith(QLatin1String("sqlite_stat"));
}

QString described(const SchemaObject& o) {
    static const QHash<QString, QString> kinds = {
        {QStringLiteral("table"), QStringLiteral("表")},
        {QStringLiteral("view"), QStringLiteral("视图")},
        {QStringLiteral("index"), QStringLiteral("索引")},
        {QStringLiteral("trigger"), QStringLiteral("触发器")}};
    const QString kind = kinds.value(o.type, o.type);
    if (o.table == o.name) return QStringLiteral("  %1“%2”").arg(kind, o.name);
    return QStringLiteral("  %1“%2”(属于“%3”)").arg(kind, o.name, o.table);
}

// Each object of `db` that the program's own scripts would not have made, named for the clerk.
Result<> refuseForeignObjects(sqlite3* db) {
    const Result<QList<SchemaObject>> own = ownSchemaObjects();
    if (!own) return own.failure();
    const Result<QList<SchemaObject>> found = schemaObjects(db);
    if (!found) return failure(kDamaged.arg(found.failure().text));
    QStringList foreign;
    for (const SchemaObject& o : *found)
        if (!own->contains(o) && !isStatistics(o)) foreign << described(o);
    if (foreign.isEmpty()) return {};
    const qsizetype all = foreign.size();
    if (all > kForeignShown) {
        foreign = foreign.mid(0, kForeignShown);
        foreign << QStringLiteral("  …共 %1 个").arg(all);
    }
    return failure(kForeign.arg(foreign.join(QLatin1Char('\n'))));
}

// Runs a whole online backup from `from` into `to`.
Result<> runBackup(Connection& from, Connection& to, const sqlitecopy::Progress& progress) {
    sqlite3_backup* backup = sqlite3_backup_init(to.get(), "main", from.get(), "main");
    if (!backup) return failure(to.error());
    // Small steps let the progress move and other desks write in between; each of their writes
    // restarts the copy, so after a while the rest is copied in one step, under one read lock.
    int pagesPerStep = 256;
    int steps = 0;
    int waits = 0;
    bool cancelled = false;
    int rc;
    do {
        rc = sqlite3_backup_step(backup, pagesPerStep);
        const int total = sqlite3_backup_pagecount(backup);
        // Once done, the copy stands: a stop asked for then comes too late.
        if (progress && !progress(total - sqlite3_backup_remaining(backup), total) &&
            rc != SQLITE_DONE) {
            cancelled = true;
            break;
        }
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            if (++waits > 200) break;
            sqlite3_sleep(50);
        }
        if (++steps > 4 * (total / 256 + 1)) pagesPerStep = -1;
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    sqlite3_backup_finish(backup);
    if (cancelled) return failure(sqlitecopy::kCancelled);
    if (rc != SQLITE_DONE) return failure(QString::fromUtf8(sqlite3_errstr(rc)));
    return {};
}

}  // namespace

namespace sqlitecopy {

Result<> copyDatabase(const QString& source, const QString& target, const Progress& progress) {
    Connection from;
    if (!from.open(source, SQLITE_OPEN_READWRITE)) return failure(from.error());
    // SQLite gives its journal files the mode of the database file, so they stay private too.
    if (const Result<> made = privatefile::create(target); !made) return made;
    Result<> copied = [&]() -> Result<> {
        Connection to;
        if (!to.open(target, SQLITE_OPEN_READWRITE)) return failure(to.error());
        if (const Result<> ran = runBackup(from, to, progress); !ran) return ran;
        // A copy in rollback-journal mode is one self-contained file.
        if (sqlite3_exec(to.get(), "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) !=
            SQLITE_OK)
            return failure(to.error());
        return {};
    }();
    if (!copied) QFile::remove(target);
    return copied;
}

Result<> replaceContents(const QString& source, const QString& target, const Progress& progress) {
    Connection from;
    if (!from.open(source, SQLITE_OPEN_READWRITE)) return failure(from.error());
    Connection to;
    if (!to.open(target, SQLITE_OPEN_READWRITE)) return failure(to.error());
    return runBackup(from, to, progress);
}

Result<> checkIntegrity(const QString& path, const Progress& progress, Check check) {
    if (!looksLikeSqlite(path)) return failure(kNotDatabase);
    Connection db;
    if (!db.open(path, SQLITE_OPEN_READWRITE)) return failure(kDamaged.arg(db.error()));
    const Interruptible interruptible(db.get(), progress);
    const Result<QStringList> found =
        column(db.get(), check == Check::Full ? "PRAGMA integrity_check" : "PRAGMA quick_check");
    if (interruptible.stopped()) return failure(kCancelled);
    if (!found) return failure(kDamaged.arg(found.failure().text));
    if (*found != QStringList{QStringLiteral("ok")})
        return failure(kDamaged.arg(found->mid(0, 5).join(QStringLiteral("; "))));
    return {};
}

QString headerRefusal(const QByteArray& head, qint64 size) {
    if (head.size() < 100 || !head.startsWith(kMagic)) return kNotDatabase;
    // The page size, big-endian at byte 16; 1 stands for 65536.
    const int raw = (quint8(head[16]) << 8) | quint8(head[17]);
    const qint64 page = raw == 1 ? 65536 : raw;
    if (page < 512 || (page & (page - 1)) != 0) return kNotDatabase;
    if (size % page != 0)
        return kDamaged.arg(
            QStringLiteral("文件长 %1 字节,不是页大小 %2 字节的整数倍。").arg(size).arg(page));
    return {};
}

Result<Contents> inspect(const QString& path, const Progress& progress) {
    if (const Result<> intact = checkIntegrity(path, progress); !intact) return intact.failure();
    Connection db;
    if (!db.open(path, SQLITE_OPEN_READWRITE)) return failure(kDamaged.arg(db.error()));
    if (const Result<> own = refuseForeignObjects(db.get()); !own) return own.failure();
    for (const QString& table : {schema::kCars, schema::kAdmins, schema::kMemberTypes,
                                 schema::kCustomers, schema::kContracts, schema::kRentalModes}) {
        const Result<bool> has = hasTable(db.get(), table);
        if (!has) return failure(kDamaged.arg(has.failure().text));
        if (!*has) return failure(kMissingTable.arg(table));
    }
    Contents contents;
    const Result<int> version = versionOf(db.get());
    if (!version) return failure(kDamaged.arg(version.failure().text));
    contents.schemaVersion = *version;
    const std::pair<const QString*, qint64*> counts[] = {
        {&schema::kCars, &contents.cars},
        {&schema::kCustomers, &contents.customers},
        {&schema::kContracts, &contents.contracts}};
    for (const auto& [table, count] : counts) {
        const Result<qint64> n = countRows(db.get(), *table);
        if (!n) return failure(kDamaged.arg(n.failure().text));
        *count = *n;
    }
    return contents;
}

Result<qint64> lastTrailRow(const QString& path) {
    Connection db;
    if (!db.open(path, SQLITE_OPEN_READWRITE)) return failure(db.error());
    const QByteArray sql =
        "select coalesce(max(" + quoted(schema::kId) + "), 0) from " + quoted(schema::kAuditLog);
    const Result<QStringList> last = column(db.get(), sql.constData());
    if (!last) return last.failure();
    return last->value(0).toLongLong();
}

Result<int> schemaVersion(const QString& path) {
    Connection db;
    if (!db.open(path, SQLITE_OPEN_READWRITE)) return failure(db.error());
    return versionOf(db.get());
}

}  // namespace sqlitecopy
