#include "data/Database.h"
#include "data/SqliteErrors.h"
#include "util/Messages.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QAtomicInt>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QThread>

namespace {

const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

QString newConnectionName() {
    static QAtomicInt counter;
    return QStringLiteral("carrental-%1").arg(counter.fetchAndAddRelaxed(1));
}

QVariant normalizedCell(const QVariant& v, ColumnKind kind) {
    if (!v.isValid() || v.isNull()) return {};
    if (kind == ColumnKind::DateTime && v.metaType().id() == QMetaType::QString) {
        const QDateTime dt = storedDateTime(v);
        if (dt.isValid()) return dt;
    }
    if (kind == ColumnKind::DateTime && v.metaType().id() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    return v;
}

// SQLite reports extended result codes: 2067 is a UNIQUE and 1555 a primary key violation.
bool isSqliteUnique(const QSqlError& e) {
    const QString code = e.nativeErrorCode();
    return code == QLatin1String("2067") || code == QLatin1String("1555") ||
           (code == QLatin1String("19") &&
            e.databaseText().contains(QLatin1String("UNIQUE"), Qt::CaseInsensitive));
}

bool isSqliteBusy(const QSqlError& e) {
    bool numeric = false;
    const int primary = e.nativeErrorCode().toInt(&numeric) & 0xff;
    return numeric && (primary == 5 || primary == 6);  // SQLITE_BUSY, SQLITE_LOCKED
}

// Each driver words the same failure differently; the kind is what callers act on.
Failure::Kind classify(const QSqlError& e, ConnectionSettings::Backend backend) {
    using Kind = Failure::Kind;
    const QString code = e.nativeErrorCode();
    const QString text = e.databaseText();
    switch (backend) {
        case ConnectionSettings::Backend::Sqlite:
            // Qt's SQLite driver files every failed step, constraint violations included, under
            // ConnectionError; only a server connection can really be lost.
            if (isSqliteUnique(e)) return Kind::UniqueViolation;
            return isSqliteBusy(e) ? Kind::Busy : Kind::Other;
        case ConnectionSettings::Backend::Postgres:  // QPSQL gives the SQLSTATE
            if (code == QLatin1String("23505")) return Kind::UniqueViolation;
            if (code == QLatin1String("40001") || code == QLatin1String("40P01") ||
                code == QLatin1String("55P03"))
                return Kind::Busy;
            if (e.type() == QSqlError::ConnectionError || code.startsWith(QLatin1String("08")) ||
                code.startsWith(QLatin1String("57P")))
                return Kind::ConnectionLost;
            return Kind::Other;
        case ConnectionSettings::Backend::Odbc:
            // Qt's ODBC driver gives the native number, not the SQLSTATE: SQL Server's 2627 and
            // 2601, 1205 for a deadlock victim. psqlODBC has one number for every server error,
            // so there the server's text decides (English, or the Chinese translation).
            if (code == QLatin1String("2627") || code == QLatin1String("2601") ||
                text.contains(QLatin1String("duplicate key"), Qt::CaseInsensitive) ||
                text.contains(QStringLiteral("重复键")))
                return Kind::UniqueViolation;
            if (code == QLatin1String("1205") || code == QLatin1String("1222") ||
                text.contains(QLatin1String("deadlock detected"), Qt::CaseInsensitive) ||
                text.contains(QLatin1String("lock timeout"), Qt::CaseInsensitive) ||
                text.contains(QStringLiteral("锁超时")) ||
                text.contains(QLatin1String("could not serialize"), Qt::CaseInsensitive))
                return Kind::Busy;
            if (e.type() == QSqlError::ConnectionError) return Kind::ConnectionLost;
            return Kind::Other;
    }
    return Kind::Other;
}

// SQLite takes a double-quoted name it cannot resolve for a string literal, so a mistyped column
// would silently read as text. Every identifier here is double-quoted: make that an error.
void disableDoubleQuotedStrings(const QSqlDatabase& db) {
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return;
    if (sqlite3* h = *static_cast<sqlite3* const*>(handle.constData())) {
        sqlite3_db_config(h, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
        sqlite3_db_config(h, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    }
}

sqlite3* sqliteHandle(const QSqlDatabase& db) {
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

}  // namespace

struct SqliteBusyWait {
    int timeoutMs = 0;
    QElapsedTimer since;
    bool shown = false;
    // While the windows are served from inside SQLite's busy handler, a timer or a click may
    // reach code that uses this same connection; SQLite forbids that, so such a statement
    // fails as busy at once.
    bool insideHandler = false;
};

namespace {

// Waits for another connection's lock as the busy timeout would, and lets the windows show the
// wait and give it up. Only the windows' thread is shown anything; a worker just waits.
int waitWhileBusy(void* context, int attempt) {
    auto* wait = static_cast<SqliteBusyWait*>(context);
    if (attempt == 0) wait->since.start();
    const qint64 elapsed = wait->since.elapsed();
    if (elapsed >= wait->timeoutMs) return 0;
    const QCoreApplication* app = QCoreApplication::instance();
    BusyWaitObserver* observer = busyWaitObserver();
    if (observer && app && QThread::currentThread() == app->thread()) {
        wait->shown = true;
        wait->insideHandler = true;
        const bool keep = observer->keepWaiting(int(elapsed));
        wait->insideHandler = false;
        if (!keep) return 0;
    }
    sqlite3_sleep(20);
    return 1;
}

void endBusyWait(SqliteBusyWait& wait) {
    if (!wait.shown) return;
    wait.shown = false;
    if (BusyWaitObserver* observer = busyWaitObserver()) observer->waitEnded();
}

// The program's own data folder, where it made the embedded database, is its owner's alone, also
// when an earlier version made it wider. A folder the shop chose elsewhere is left as it is, and
// so is a link (it is not followed).
void keepDataFolderPrivate(const QString& databasePath) {
    const QString folder = QFileInfo(databasePath).absolutePath();
    const QString own = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (own.isEmpty() || QDir::cleanPath(folder) != QDir::cleanPath(own)) return;
    const int fd = ::open(QFile::encodeName(folder).constData(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & (S_IRWXG | S_IRWXO)))
        ::fchmod(fd, st.st_mode & S_IRWXU);
    ::close(fd);
}

// The file holds customers' ID-card numbers and the administrators' hashes: a new one is created
// for its owner alone, and one of ours that others may read is tightened, with its -wal and -shm
// (SQLite gives those the database file's own permissions).
void keepSqliteFilesPrivate(const QString& path) {
    if (path.isEmpty() || path == QLatin1String(":memory:")) return;
    keepDataFolderPrivate(path);
    const QByteArray file = QFile::encodeName(path);
    const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd >= 0) {
        ::close(fd);
        return;
    }
    for (const QByteArray& name : {file, file + "-wal", file + "-shm"}) {
        struct stat st {};
        if (::lstat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (st.st_uid == ::geteuid() && (st.st_mode & (S_IRWXG | S_IRWXO)))
            ::chmod(name.constData(), st.st_mode & S_IRWXU);
    }
}

}  // namespace

Database::Database(ConnectionSettings settings)
    : m_settings(std::move(settings)),
      m_connectionName(newConnectionName()),
      m_names(SchemaNames::registeredFor(m_settings)),
      m_busyWait(std::make_unique<SqliteBusyWait>()) {
    QSqlDatabase::addDatabase(m_settings.qtDriverName(), m_connectionName);
}

void Database::setSchemaNames(const SchemaNames& names) {
    m_names = names;
    SchemaNames::registerFor(m_settings, names);
}

QString Database::lockingSelect(const QString& columns, const QString& table,
                                const QString& condition) const {
    const QString d = dialect();
    if (d == QLatin1String("postgresql"))
        return QStringLiteral("select %1 from %2 where %3 for update")
            .arg(columns, table, condition);
    if (d == QLatin1String("mssql"))
        return QStringLiteral("select %1 from %2 with (updlock, holdlock) where %3")
            .arg(columns, table, condition);
    return QStringLiteral("select %1 from %2 where %3").arg(columns, table, condition);
}

QString Database::dialect() const {
    switch (m_settings.backend) {
        case ConnectionSettings::Backend::Sqlite:
            return QStringLiteral("sqlite");
        case ConnectionSettings::Backend::Postgres:
            return QStringLiteral("postgresql");
        case ConnectionSettings::Backend::Odbc:
            break;
    }
    const QSqlDatabase db = handle();
    if (db.isValid() && db.driver() && db.driver()->dbmsType() == QSqlDriver::PostgreSQL)
        return QStringLiteral("postgresql");
    return QStringLiteral("mssql");
}

void Database::refuse(const Failure& why) {
    close();
    m_refusal = why;
    m_lastFailure = why;
}

Database::~Database() {
    close();
    QSqlDatabase::removeDatabase(m_connectionName);
}

QSqlDatabase Database::handle() const {
    return QSqlDatabase::database(m_connectionName, false);
}

bool Database::isOpen() const {
    return handle().isOpen();
}

bool Database::isAlive() {
    if (connectionAlive()) return true;
    close();
    return false;
}

void Database::letGoOfThread() {
    QSqlDatabase db = handle();
    m_looseDriver = db.driver();
    if (m_looseDriver) m_looseDriver->moveToThread(nullptr);
}

void Database::takeOverOnThisThread() {
    // Only a driver that belongs to no thread may be drawn to this one.
    if (m_looseDriver && !m_looseDriver->thread())
        m_looseDriver->moveToThread(QThread::currentThread());
    m_looseDriver = nullptr;
    m_names = SchemaNames::registeredFor(m_settings);
}

void Database::close() {
    QSqlDatabase db = handle();
    if (db.isOpen()) db.close();
    m_inTransaction = false;
    m_transactionLost = false;
}

Result<> Database::open() {
    QSqlDatabase db = handle();
    if (!db.isValid()) {
        return failed({QStringLiteral("数据库驱动 %1 不可用,请安装它的 Qt SQL 插件。")
                           .arg(m_settings.qtDriverName()),
                       Failure::Kind::Other});
    }
    switch (m_settings.backend) {
        case ConnectionSettings::Backend::Sqlite:
            keepSqliteFilesPrivate(m_settings.database);
            db.setDatabaseName(m_settings.database);
            m_busyWait->timeoutMs = m_settings.lockTimeoutMs;
            db.setConnectOptions(
                QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(m_settings.lockTimeoutMs));
            break;
        case ConnectionSettings::Backend::Postgres:
            db.setHostName(m_settings.host());
            if (m_settings.port()) db.setPort(m_settings.port());
            db.setDatabaseName(m_settings.database);
            db.setUserName(m_settings.user);
            db.setPassword(m_settings.password);
            db.setConnectOptions(QStringLiteral("connect_timeout=10"));
            break;
        case ConnectionSettings::Backend::Odbc:
            if (const QString refused = freeTdsRefusal(m_settings); !refused.isEmpty())
                return failed({refused, Failure::Kind::Other});
            db.setDatabaseName(composeOdbcConnectionString(m_settings));
            db.setUserName(QString());
            db.setPassword(QString());
            db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=10"));
            break;
    }
    if (!m_refusal.text.isEmpty()) return m_refusal;
    if (!db.open()) return failed(failureOf(db.lastError()));
    if (m_settings.backend == ConnectionSettings::Backend::Sqlite) {
        disableDoubleQuotedStrings(db);
        if (sqlite3* h = sqliteHandle(db)) sqlite3_busy_handler(h, waitWhileBusy, m_busyWait.get());
        QSqlQuery q(db);
        for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL"}) {
            if (!q.exec(QString::fromLatin1(pragma))) {
                const Failure failure = failed(failureOf(q.lastError()));
                db.close();
                return failure;
            }
        }
        keepSqliteFilesPrivate(m_settings.database);
    }
    if (m_settings.isServer()) {
        // A row another desk holds is waited for as long as on SQLite, then the statement fails
        // as busy instead of freezing the window. SQL Server words it its own way.
        // SET takes no bound value; the number is the program's own, never typed text.
        QSqlQuery q(db);
        const QString ms = QString::number(m_settings.lockTimeoutMs);
        if (!q.exec(QStringLiteral("SET lock_timeout = %1").arg(ms)) &&
            (m_settings.backend != ConnectionSettings::Backend::Odbc ||
             !q.exec(QStringLiteral("SET LOCK_TIMEOUT %1").arg(ms)))) {
            const Failure failure = failed(failureOf(q.lastError()));
            db.close();
            return failure;
        }
    }
    if (m_settings.streamResults && m_settings.reachesPostgres()) {
        // A list is read to its end while the window shows the first rows, which wait for
        // whatever the server does before them. JIT compiles a large statement first, for little
        // gain on plain columns; and the default cost of handing rows over from parallel workers
        // keeps them from building a join's hash tables together, which vFind's first row waits
        // for. A server that lacks a setting still lists, only later.
        QSqlQuery q(db);
        for (const char* setting : {"SET jit = off", "SET parallel_tuple_cost = 0.01"})
            q.exec(QString::fromLatin1(setting));
    }
    if (m_settings.backend == ConnectionSettings::Backend::Odbc) {
        // A driver that narrows bound text to a code page would store Chinese names as "?".
        const QString probe = QStringLiteral("汽车租赁");
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT ?"));
        q.addBindValue(probe);
        if (!q.exec() || !q.next() || q.value(0).toString() != probe) {
            db.close();
            return failed(
                {QStringLiteral("ODBC 驱动不能传递 Unicode 文本,请改用支持 Unicode 的驱动。"),
                 Failure::Kind::Other});
        }
    }
    m_lastFailure = {};
    return {};
}

QString Database::quoteIdentifier(const QString& name) const {
    const QSqlDatabase db = handle();
    if (db.isValid() && db.driver())
        return db.driver()->escapeIdentifier(name, QSqlDriver::FieldName);
    QString quoted = name;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString Database::expand(const QString& statement) const {
    static const QRegularExpression identifier(QStringLiteral("\\{([^{}]+)\\}"));
    QString out;
    out.reserve(statement.size() + 16);
    qsizetype last = 0;
    for (auto it = identifier.globalMatch(statement); it.hasNext();) {
        const auto m = it.next();
        out += QStringView(statement).mid(last, m.capturedStart() - last);
        out += quoteIdentifier(m_names.actual(m.captured(1)));
        last = m.capturedEnd();
    }
    out += QStringView(statement).mid(last);
    return out;
}

QVariant Database::bindable(const QVariant& value) const {
    if (!value.isValid() || value.isNull()) return value;
    const int type = value.metaType().id();
    if (type != QMetaType::QDateTime && type != QMetaType::QDate) return value;
    QDateTime dt =
        type == QMetaType::QDate ? QDateTime(value.toDate(), QTime(0, 0)) : value.toDateTime();
    dt.setTime(QTime(dt.time().hour(), dt.time().minute(), dt.time().second()));
    // QPSQL would send a date-time as a UTC instant that the server turns into its own time zone's
    // wall clock; the text form is stored as the clerk's wall clock whatever the server's zone.
    if (m_settings.backend != ConnectionSettings::Backend::Odbc)
        return dt.toString(kDateTimeFormat);
    return dt;
}

Failure Database::failureOf(const QSqlError& error) const {
    QString text = error.databaseText().trimmed();
    if (text.isEmpty()) text = error.text().trimmed();
    if (m_settings.backend == ConnectionSettings::Backend::Sqlite) {
        bool numeric = false;
        const int code = error.nativeErrorCode().toInt(&numeric);
        const QString told =
            numeric ? sqliteFailureText(code, m_settings.database, text) : QString();
        if (!told.isEmpty()) text = told;
    }
    return {text.isEmpty() ? msg::kDatabaseFailed : text, classify(error, m_settings.backend)};
}

Failure Database::failed(Failure failure) {
    m_lastFailure = failure;
    return failure;
}

Result<> Database::prepareAndRun(QSqlQuery& query, const QString& statement,
                                 const QVariantList& values) {
    query.setForwardOnly(true);
    struct EndWait {
        SqliteBusyWait& wait;
        ~EndWait() { endBusyWait(wait); }
    } endWait{*m_busyWait};
    // QPSQL prepares on the server ("PREPARE ... AS"), which PostgreSQL refuses for statements
    // such as DROP or CREATE; a statement without values has nothing to bind and runs directly.
    if (values.isEmpty() && m_settings.backend == ConnectionSettings::Backend::Postgres) {
        if (!query.exec(expand(statement))) return failed(failureOf(query.lastError()));
        return {};
    }
    if (!query.prepare(expand(statement))) return failed(failureOf(query.lastError()));
    for (const QVariant& v : values) query.addBindValue(bindable(v));
    if (!query.exec()) return failed(failureOf(query.lastError()));
    return {};
}

bool Database::connectionAlive() {
    if (!isOpen()) return false;
    QSqlQuery ping(handle());
    if (ping.exec(QStringLiteral("SELECT 1"))) return true;
    // A PostgreSQL transaction that saw an error refuses even a ping, from a server that is there.
    const QSqlError e = ping.lastError();
    return e.nativeErrorCode() == QLatin1String("25P02") ||
           e.databaseText().contains(QLatin1String("current transaction is aborted"),
                                     Qt::CaseInsensitive);
}

Result<> Database::reopen() {
    close();
    return open();
}

Result<> Database::run(const QString& statement, const QVariantList& values, bool isRead,
                       const std::function<Result<>(QSqlQuery&)>& consume) {
    using Kind = Failure::Kind;
    if (!m_refusal.text.isEmpty()) return m_refusal;
    if (m_busyWait->insideHandler) return Failure{msg::kDatabaseBusy, Kind::Busy};
    if (m_transactionLost) {
        return failed({QStringLiteral("与数据库服务器的连接已中断,刚才的操作没有完成。"),
                       Kind::ConnectionLost});
    }
    if (!isOpen() && !m_settings.isServer()) {
        // An embedded database that would not open keeps saying why.
        if (m_lastFailure.text.isEmpty())
            failed({QStringLiteral("数据库未连接。"), Kind::ConnectionLost});
        return m_lastFailure;
    }
    const bool wasOpen = isOpen();
    if (wasOpen) {
        QSqlQuery query(handle());
        const Result<> ran = prepareAndRun(query, statement, values);
        if (ran) return consume(query);
        if (!m_settings.isServer() || connectionAlive()) return ran;
        if (m_inTransaction) {
            // The transaction died with the connection and nothing of it was kept. Its remaining
            // statements must not run on their own on a new connection: they fail until the
            // transaction is ended, and its commit fails.
            m_transactionLost = true;
            return failed({QStringLiteral("与数据库服务器的连接已中断,刚才的操作没有完成:%1")
                               .arg(ran.failure().text),
                           Kind::ConnectionLost});
        }
    }
    // A server connection that dropped still reports itself open: reconnect once. A read may
    // simply run again, and so may a write when the connection was already known to be closed
    // (nothing was sent); any other write is never repeated, since it may have reached the server.
    const Result<> reopened = reopen();
    if (!reopened)
        return failed({msg::kConnectionLost.arg(reopened.failure().text), Kind::ConnectionLost});
    if (isRead || !wasOpen) {
        QSqlQuery query(handle());
        const Result<> ran = prepareAndRun(query, statement, values);
        if (ran) return consume(query);
        return ran;
    }
    return failed(
        {QStringLiteral("与数据库服务器的连接曾中断,现已重新连接。刚才的操作没有完成,请重新操作。"),
         Kind::ConnectionLost});
}

Result<Recordset> Database::OpenRecordset(const QString& statement, const QVariantList& values) {
    std::optional<Recordset> result;
    const Result<> ran = run(statement, values, true, [&](QSqlQuery& q) -> Result<> {
        const QSqlRecord record = q.record();
        QList<Recordset::Field> fields;
        fields.reserve(record.count());
        for (int i = 0; i < record.count(); ++i) {
            const QSqlField f = record.field(i);
            fields.append({f.name(), columnKind(f.name(), QMetaType::Type(f.metaType().id()))});
        }
        QList<QVariantList> rows;
        while (q.next()) {
            QVariantList row;
            row.reserve(fields.size());
            for (int i = 0; i < fields.size(); ++i)
                row.append(normalizedCell(q.value(i), fields[i].kind));
            rows.append(std::move(row));
        }
        if (q.lastError().isValid()) return failed(failureOf(q.lastError()));
        result.emplace(std::move(fields), std::move(rows));
        return {};
    });
    if (!ran) return ran.failure();
    return std::move(*result);
}

Result<> Database::ExeSql(const QString& statement, const QVariantList& values) {
    return run(statement, values, false,
               [](QSqlQuery& q) { return Result<>::rows(q.numRowsAffected()); });
}

FirstValue Database::GetFirstValue(const QString& statement, const QVariantList& values) {
    FirstValue result = FirstValue::noRow();
    const Result<> ran = run(statement, values, true, [&](QSqlQuery& q) -> Result<> {
        if (q.next()) {
            const QSqlField f = q.record().field(0);
            result = FirstValue::of(normalizedCell(
                q.value(0), columnKind(f.name(), QMetaType::Type(f.metaType().id()))));
        } else if (q.lastError().isValid()) {
            return failed(failureOf(q.lastError()));
        }
        return {};
    });
    return ran ? result : FirstValue::ofFailure(ran.failure());
}

Result<> Database::forEachRow(const QString& statement, const QVariantList& values,
                              const std::function<bool(const QSqlQuery&)>& row) {
    return run(statement, values, true, [&](QSqlQuery& q) -> Result<> {
        while (q.next()) {
            if (!row(q)) return {};
        }
        if (q.lastError().isValid()) return failed(failureOf(q.lastError()));
        return {};
    });
}

Result<> Database::beginTransaction() {
    if (m_inTransaction) return failed({QStringLiteral("事务已经开始。"), Failure::Kind::Other});
    if (!m_refusal.text.isEmpty()) return m_refusal;
    Result<> begun;
    if (m_settings.backend == ConnectionSettings::Backend::Sqlite) {
        // Qt's transaction() sends a plain BEGIN, which lets two writers collide at the first
        // write.
        begun = run(QStringLiteral("BEGIN IMMEDIATE"), {}, false,
                    [](QSqlQuery&) { return Result<>(); });
    } else {
        if (!connectionAlive()) {
            const Result<> reopened = reopen();
            if (!reopened) {
                return failed({msg::kConnectionLost.arg(reopened.failure().text),
                               Failure::Kind::ConnectionLost});
            }
        }
        QSqlDatabase db = handle();
        if (!db.transaction()) begun = failed(failureOf(db.lastError()));
    }
    m_inTransaction = begun.ok();
    return begun;
}

Result<> Database::commit() {
    if (!m_inTransaction) return Failure{QStringLiteral("事务没有开始。"), Failure::Kind::Other};
    // In both cases below the clerk hears why the commit failed, not how the rollback went.
    if (m_transactionLost) {
        static_cast<void>(rollback());
        return m_lastFailure;  // why the transaction was lost
    }
    Result<> committed;
    if (m_settings.backend == ConnectionSettings::Backend::Sqlite) {
        QSqlQuery q(handle());
        if (!q.exec(QStringLiteral("COMMIT"))) committed = failed(failureOf(q.lastError()));
    } else {
        QSqlDatabase db = handle();
        if (!db.commit()) committed = failed(failureOf(db.lastError()));
    }
    m_inTransaction = false;
    if (!committed) static_cast<void>(rollback());
    return committed;
}

// A rollback's failure is not what the clerk needs to hear about; it stays out of m_lastFailure.
Result<> Database::rollback() {
    if (m_transactionLost) {
        // Drop the dead connection, so that the next action starts on a new one.
        const Failure lost = m_lastFailure;
        m_transactionLost = false;
        close();
        return lost;
    }
    if (!isOpen()) return Failure{QStringLiteral("数据库未连接。"), Failure::Kind::ConnectionLost};
    m_inTransaction = false;
    if (m_settings.backend == ConnectionSettings::Backend::Sqlite) {
        QSqlQuery q(handle());
        if (!q.exec(QStringLiteral("ROLLBACK"))) return failureOf(q.lastError());
        return {};
    }
    QSqlDatabase db = handle();
    if (!db.rollback()) return failureOf(db.lastError());
    return {};
}

Result<> Database::executeScript(const QString& script) {
    for (const QString& statement : splitSqlScript(script)) {
        QSqlQuery q(handle());
        if (!q.exec(statement)) return failed(failureOf(q.lastError()));
    }
    return {};
}

bool Database::hasNoTables() {
    return handle().tables(QSql::Tables).isEmpty();
}

Result<> Database::createSqliteSchemaIfEmpty() {
    if (m_settings.backend != ConnectionSettings::Backend::Sqlite || !hasNoTables()) return {};
    const QString schema = embeddedSqliteSchema();
    if (schema.isEmpty())
        return failed({QStringLiteral("程序中缺少数据库结构脚本。"), Failure::Kind::Other});
    Transaction tx(*this);
    if (!tx.isActive()) return tx.failure();
    if (const Result<> ran = executeScript(schema); !ran) return ran;
    return tx.commit();
}
