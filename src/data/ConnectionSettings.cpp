#include "data/ConnectionSettings.h"

#include <QStringList>

namespace {

// "host,port" is SQL Server's own spelling; "host:port" is accepted as well.
int separatorIndex(const QString& server) {
    int i = server.lastIndexOf(QLatin1Char(','));
    if (i < 0 && server.count(QLatin1Char(':')) == 1)  // not an IPv6 address
        i = server.indexOf(QLatin1Char(':'));
    return i;
}

bool isFreeTds(const QString& driver) {
    return driver.contains(QLatin1String("FreeTDS"), Qt::CaseInsensitive);
}

bool isPostgresOdbc(const QString& driver) {
    return driver.contains(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) ||
           driver.contains(QLatin1String("psqlodbc"), Qt::CaseInsensitive);
}

// A value as libpq's connection options read it: single-quoted, backslash before ' and \.
QString libpqValue(const QString& value) {
    QString quoted = value;
    quoted.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    quoted.replace(QLatin1String("'"), QLatin1String("\\'"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

}  // namespace

QString ConnectionSettings::host() const {
    const QString s = server.trimmed();
    const int i = separatorIndex(s);
    return i < 0 ? s : s.left(i).trimmed();
}

bool ConnectionSettings::reachesPostgres() const {
    return backend == Backend::Postgres ||
           (backend == Backend::Odbc && isPostgresOdbc(odbcDriver.trimmed()));
}

int ConnectionSettings::port() const {
    const QString s = server.trimmed();
    const int i = separatorIndex(s);
    if (i < 0) return 0;
    bool ok = false;
    const int p = s.mid(i + 1).trimmed().toInt(&ok);
    return ok && p > 0 && p < 65536 ? p : 0;
}

QString ConnectionSettings::qtDriverName() const {
    switch (backend) {
        case Backend::Postgres:
            return QStringLiteral("QPSQL");
        case Backend::Odbc:
            return QStringLiteral("QODBC");
        case Backend::Sqlite:
            break;
    }
    return QStringLiteral("QSQLITE");
}

ConnectionSettings::Backend ConnectionSettings::backendFromDriverName(const QString& name) {
    const QString n = name.trimmed().toUpper();
    if (n == QLatin1String("QPSQL") || n == QLatin1String("POSTGRESQL")) return Backend::Postgres;
    if (n == QLatin1String("QODBC") || n == QLatin1String("ODBC")) return Backend::Odbc;
    return Backend::Sqlite;
}

QString odbcAttribute(const QString& key, const QString& value) {
    QString quoted = value;
    quoted.replace(QLatin1String("}"), QLatin1String("}}"));
    return key + QLatin1String("={") + quoted + QLatin1Char('}');
}

QString freeTdsRefusal(const ConnectionSettings& s) {
    const QString driver =
        s.odbcDriver.trimmed().isEmpty() ? QStringLiteral("FreeTDS") : s.odbcDriver.trimmed();
    if (s.backend != ConnectionSettings::Backend::Odbc || !isFreeTds(driver)) return {};
    // FreeTDS ends a braced value at its first "}" and reads no doubled "}}": such a value would
    // reach the server changed, or end early and let the rest pass for further keys.
    const std::pair<QString, QString> values[] = {
        {QStringLiteral("登录名"), s.user},
        {QStringLiteral("密码"), s.password},
        {QStringLiteral("服务器名"), s.host()},
        {QStringLiteral("数据库名"), s.database},
    };
    for (const auto& [what, value] : values) {
        if (value.contains(QLatin1Char('}'))) return kFreeTdsRefusal.arg(what);
    }
    return {};
}

QString composeOdbcConnectionString(const ConnectionSettings& s) {
    const QString driver =
        s.odbcDriver.trimmed().isEmpty() ? QStringLiteral("FreeTDS") : s.odbcDriver.trimmed();
    QStringList parts{odbcAttribute(QStringLiteral("DRIVER"), driver)};
    if (isPostgresOdbc(driver)) {
        // psqlODBC takes the braces off the password only: a braced server, database or user
        // would reach the server braces and all. Those travel as libpq options inside the one
        // braced pqopt value instead, quoted the way libpq reads them.
        QStringList options{QStringLiteral("host=") + libpqValue(s.host())};
        if (s.port()) options << QStringLiteral("port=") + libpqValue(QString::number(s.port()));
        options << QStringLiteral("dbname=") + libpqValue(s.database)
                << QStringLiteral("user=") + libpqValue(s.user);
        parts << odbcAttribute(QStringLiteral("pqopt"), options.join(QLatin1Char(' ')));
        parts << odbcAttribute(QStringLiteral("PWD"), s.password);
        if (s.streamResults) {
            // Through a cursor, 10,000 rows a fetch: the first rows come at once, and the round
            // trips cost little beside the rows.
            parts << QStringLiteral("UseDeclareFetch=1") << QStringLiteral("Fetch=10000");
        }
        return parts.join(QLatin1Char(';')) + QLatin1Char(';');
    }
    if (isFreeTds(driver)) {
        parts << odbcAttribute(QStringLiteral("SERVER"), s.host());
        parts << odbcAttribute(QStringLiteral("PORT"), QString::number(s.port() ? s.port() : 1433));
        parts << odbcAttribute(QStringLiteral("DATABASE"), s.database);
        // Chinese text needs a 7.x protocol (Unicode columns) and a UTF-8 client character set.
        parts << odbcAttribute(QStringLiteral("TDS_Version"), QStringLiteral("7.4"));
        parts << odbcAttribute(QStringLiteral("ClientCharset"), QStringLiteral("UTF-8"));
    } else {
        // The vendor's driver takes the port in the server text itself.
        const QString server =
            s.port() ? s.host() + QLatin1Char(',') + QString::number(s.port()) : s.host();
        parts << odbcAttribute(QStringLiteral("SERVER"), server);
        parts << odbcAttribute(QStringLiteral("DATABASE"), s.database);
    }
    parts << odbcAttribute(QStringLiteral("UID"), s.user);
    parts << odbcAttribute(QStringLiteral("PWD"), s.password);
    return parts.join(QLatin1Char(';')) + QLatin1Char(';');
}
