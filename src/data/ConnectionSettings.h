#pragma once

#include <QString>

// Where the database is and how to log in to it, as read from the settings file.
struct ConnectionSettings {
    enum class Backend { Sqlite, Postgres, Odbc };

    Backend backend = Backend::Sqlite;
    QString user;        // SqlUser
    QString password;    // SqlPSW, the keychain or the prompt; never written back in clear
    QString server;      // SqlServer: "host", "host,port" or "host:port"
    QString database;    // SqlDataBase: the SQLite file, or the database's name on the server
    QString odbcDriver;  // SqlOdbcDriver: "FreeTDS", "ODBC Driver 18 for SQL Server", ...

    // A connection that only streams large lists: the driver hands rows over as they come
    // (psqlODBC otherwise reads a whole result before the first row). Off for the program's
    // main connection, whose statements keep the driver's defaults.
    bool streamResults = false;

    // How long a statement waits for a lock another desk holds before it fails as busy: SQLite's
    // busy timeout, the server's lock_timeout.
    int lockTimeoutMs = 10000;

    bool operator==(const ConnectionSettings& o) const {
        return backend == o.backend && user == o.user && password == o.password &&
               server == o.server && database == o.database && odbcDriver == o.odbcDriver &&
               streamResults == o.streamResults && lockTimeoutMs == o.lockTimeoutMs;
    }
    bool operator!=(const ConnectionSettings& o) const { return !(*this == o); }

    bool isServer() const { return backend != Backend::Sqlite; }
    // QPSQL, or ODBC through psqlODBC: the statements reach a PostgreSQL server.
    bool reachesPostgres() const;
    QString host() const;
    int port() const;  // 0: the driver's default

    // The Qt SQL driver name for the backend, and the backend for a driver name (SqlDriver key).
    QString qtDriverName() const;
    static Backend backendFromDriverName(const QString& name);
};

// The full ODBC connection string for a server. Qt's ODBC driver would append the user name and
// password unquoted, so the whole string is composed here: every value brace-quoted, "}" doubled,
// and Qt gets an empty user and password.
QString composeOdbcConnectionString(const ConnectionSettings& settings);

// Why FreeTDS cannot be given these settings (a value with "}"), naming the value; empty when
// it can, and for every other driver.
QString freeTdsRefusal(const ConnectionSettings& settings);
// %1: which value (登录名, 密码, 服务器名, 数据库名).
inline const QString kFreeTdsRefusal =
    QStringLiteral("FreeTDS 驱动无法传递含有“}”的%1,没有连接数据库。请改用不含“}”的%1。");

// One "key={value}" pair with the value quoted as ODBC requires.
QString odbcAttribute(const QString& key, const QString& value);
