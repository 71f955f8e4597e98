#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

#include "data/ConnectionSettings.h"
#include "data/FirstValue.h"
#include "data/Recordset.h"
#include "data/SchemaNames.h"
#include "util/Result.h"

class QSqlQuery;
struct SqliteBusyWait;

// One database connection and the statements every screen sends through it.
//
// Statements are written with identifiers in braces, "select {押金} from {车辆信息} where
// {车牌号码} = ?": each {name} is quoted by the driver and every value is bound to a "?". No value
// is ever part of the SQL text. Every operation returns its Result, a failure with the driver's
// own text and its kind; nothing here shows a window.
class Database {
    Q_DISABLE_COPY(Database)

public:
    explicit Database(ConnectionSettings settings);
    ~Database();

    Result<> open();
    void close();
    bool isOpen() const;
    // Asks the server (a server connection that dropped still reports itself open); a
    // connection that cannot answer is closed.
    bool isAlive();

    // A Qt SQL connection answers only on the thread it belongs to. One kept for another thread
    // is let go of by its thread (it then belongs to none) and taken over by the next one, which
    // also gets the schema names registered meanwhile. Neither sends anything to the server.
    void letGoOfThread();
    void takeOverOnThisThread();

    const ConnectionSettings& settings() const { return m_settings; }
    ConnectionSettings::Backend backend() const { return m_settings.backend; }
    const QString& connectionName() const { return m_connectionName; }
    QSqlDatabase handle() const;

    QString quoteIdentifier(const QString& name) const;
    // {name} -> the quoted identifier, under the name the database has it (see SchemaNames).
    QString expand(const QString& statement) const;
    const SchemaNames& schemaNames() const { return m_names; }
    // Also registered for the further connections opened to the same database.
    void setSchemaNames(const SchemaNames& names);
    // The SQL dialect behind the connection: "sqlite", "postgresql" or "mssql" (an ODBC source
    // other than PostgreSQL is taken for SQL Server).
    QString dialect() const;
    // "select <columns> from <table> where <condition>" that holds the rows it reads until the
    // transaction ends, so another desk's write of them waits: FOR UPDATE on PostgreSQL,
    // UPDLOCK and HOLDLOCK on SQL Server. SQLite's transaction already keeps other writers out.
    // `table` is a `{name}` as the statements write it.
    QString lockingSelect(const QString& columns, const QString& table,
                          const QString& condition) const;

    // Closes the connection for good: every later statement fails with `why`, and no reconnect
    // happens. For a database the program must not work on (its schema was refused).
    void refuse(const Failure& why);
    bool isRefused() const { return !m_refusal.text.isEmpty(); }

    Result<Recordset> OpenRecordset(const QString& statement, const QVariantList& values = {});
    // On success rowsAffected() tells how many rows the statement changed.
    Result<> ExeSql(const QString& statement, const QVariantList& values = {});
    FirstValue GetFirstValue(const QString& statement, const QVariantList& values = {});

    // Runs a query and hands each row to `row` as it arrives, for results too large to copy
    // twice. `row` returns false to stop early. The callback sees the live query.
    Result<> forEachRow(const QString& statement, const QVariantList& values,
                        const std::function<bool(const QSqlQuery&)>& row);

    // A write transaction. On SQLite it starts with BEGIN IMMEDIATE, so two desks that both
    // want to write wait for each other instead of failing halfway through.
    Result<> beginTransaction();
    Result<> commit();
    Result<> rollback();
    bool inTransaction() const { return m_inTransaction; }

    // Runs a script of ";"-separated statements (the schema files).
    Result<> executeScript(const QString& script);
    // True when the database holds no table at all (a brand-new file).
    bool hasNoTables();
    // Creates the schema in a new SQLite file; does nothing on a database that has tables.
    Result<> createSqliteSchemaIfEmpty();

    // A value as the backend stores it: date-times in one fixed text form on SQLite.
    QVariant bindable(const QVariant& value) const;

private:
    Result<> prepareAndRun(QSqlQuery& query, const QString& statement, const QVariantList& values);
    Result<> run(const QString& statement, const QVariantList& values, bool isRead,
                 const std::function<Result<>(QSqlQuery&)>& consume);
    Failure failureOf(const class QSqlError& error) const;
    Failure failed(Failure failure);
    bool connectionAlive();
    Result<> reopen();

    ConnectionSettings m_settings;
    QString m_connectionName;
    // The latest failure: what the statements of an instance that is not connected report.
    Failure m_lastFailure;
    bool m_inTransaction = false;
    bool m_transactionLost = false;  // the connection died inside the open transaction
    SchemaNames m_names;
    Failure m_refusal;
    std::unique_ptr<SqliteBusyWait> m_busyWait;
    class QSqlDriver* m_looseDriver = nullptr;  // let go of, not yet taken over
};

// Splits a script into statements at ";" outside quotes and comments.
QStringList splitSqlScript(const QString& script);

// The text of the schema that a new embedded database is created with.
QString embeddedSqliteSchema();

// The process-wide connection. It is created on first use by the installed opener (the settings
// file, prompts and all) and dropped again by resetCurrentDb(). CurrentDb() is never null: an
// instance whose connection failed stays, unconnected, and its statements fail.
Database& CurrentDb();
bool hasCurrentDb();
void resetCurrentDb();
void setCurrentDb(std::unique_ptr<Database> db);
using DatabaseOpener = std::function<std::unique_ptr<Database>()>;
void setDatabaseOpener(DatabaseOpener opener);

// GetFirstValue on CurrentDb().
FirstValue GetFirstValue(const QString& statement, const QVariantList& values = {});

#include "data/Transaction.h"  // every user of a Database writes transactions
