#include "reports/ReportSql.h"

#include <cmath>

#include "data/CustomerMatch.h"
#include "data/Database.h"

ReportSql::ReportSql(const Database& db) : m_db(&db), m_dialect(db.dialect()) {}

ReportSql& ReportSql::value(const QVariant& v) {
    m_sql += QLatin1Char('?');
    m_values << v;
    return *this;
}

ReportSql& ReportSql::moment(const QVariant& v) {
    if (m_dialect == QLatin1String("postgresql"))
        m_sql += QStringLiteral("cast(? as timestamp)");
    else if (m_dialect == QLatin1String("mssql"))
        m_sql += QStringLiteral("cast(? as datetime2(0))");
    else
        m_sql += QLatin1Char('?');
    m_values << v;
    return *this;
}

ReportSql& ReportSql::firstRows(int count) {
    if (m_dialect == QLatin1String("mssql"))
        m_sql += QStringLiteral(" offset 0 rows fetch next ? rows only");
    else
        m_sql += QStringLiteral(" limit ?");
    m_values << count;
    return *this;
}

QString ReportSql::cents(const QString& expression) const {
    // A server's float rounds half to even; its numeric rounds halves away from zero, as Money.
    if (m_dialect == QLatin1String("postgresql"))
        return QStringLiteral("round(cast(coalesce(%1, 0) * 100 as numeric))").arg(expression);
    if (m_dialect == QLatin1String("mssql"))
        return QStringLiteral("round(cast(coalesce(%1, 0) * 100 as decimal(38, 6)), 0)")
            .arg(expression);
    return QStringLiteral("round(coalesce(%1, 0) * 100)").arg(expression);
}

QString ReportSql::dateKey(const QString& column, int length) const {
    if (m_dialect == QLatin1String("postgresql")) {
        const QString format = length == 4    ? QStringLiteral("YYYY")
                               : length == 7  ? QStringLiteral("YYYY-MM")
                               : length == 16 ? QStringLiteral("YYYY-MM-DD HH24:MI")
                                              : QStringLiteral("YYYY-MM-DD");
        return QStringLiteral("to_char(%1, '%2')").arg(column, format);
    }
    if (m_dialect == QLatin1String("mssql"))
        return QStringLiteral("convert(char(%1), %2, 120)").arg(length).arg(column);
    return QStringLiteral("substr(%1, 1, %2)").arg(column).arg(length);
}

QString ReportSql::secondsBetween(const QString& from, const QString& to) const {
    if (m_dialect == QLatin1String("postgresql"))
        return QStringLiteral("extract(epoch from (%1 - %2))").arg(to, from);
    if (m_dialect == QLatin1String("mssql"))
        return QStringLiteral("datediff(second, %1, %2)").arg(from, to);
    return QStringLiteral("round((julianday(%1) - julianday(%2)) * 86400)").arg(to, from);
}

QString ReportSql::unindexed(const QString& column) const {
    return m_dialect == QLatin1String("sqlite") ? QLatin1Char('+') + column : column;
}

QString ReportSql::customers(const QString& alias) const {
    return customers::source(*m_db, alias);
}

QString ReportSql::customerText(const QString& alias) const {
    return customers::text(*m_db, alias);
}

qint64 centsOf(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return 0;
    bool ok = false;
    const qint64 whole = v.toLongLong(&ok);
    if (ok && v.metaType().id() != QMetaType::Double) return whole;
    return qint64(std::llround(v.toDouble()));
}
