#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

class Database;

// A report's statement as it is written: identifiers in braces, each value bound in the order
// its place appears in the text, and the few expressions the dialects spell differently.
class ReportSql {
public:
    explicit ReportSql(const Database& db);

    ReportSql& operator<<(const QString& text) {
        m_sql += text;
        return *this;
    }
    // A bound value in the statement's text.
    ReportSql& value(const QVariant& v);
    // A bound date-time, typed where a server cannot infer it from what it is compared with.
    ReportSql& moment(const QVariant& v);
    // Ends an ordered statement after its first `count` rows.
    ReportSql& firstRows(int count);

    // A stored amount as whole cents, rounded once; NULL is 0.
    QString cents(const QString& expression) const;
    // A date-time cut to its minute, day, month or year as sortable text: "2026-03-18 09:30",
    // "2026-03-18", "2026-03", "2026".
    QString dateKey(const QString& column, int length) const;
    // Seconds from `from` to `to`, both date-time expressions.
    QString secondsBetween(const QString& from, const QString& to) const;
    // A column compared without its index: SQLite, which keeps no statistics of the shop's data,
    // would otherwise reach for an index that reads far more rows than the one meant.
    QString unindexed(const QString& column) const;
    // The customers' row `alias` to select from, and the customer's text over it as a contract
    // keeps it (see customers::source).
    QString customers(const QString& alias) const;
    QString customerText(const QString& alias) const;

    const QString& dialect() const { return m_dialect; }
    const QString& sql() const { return m_sql; }
    const QVariantList& values() const { return m_values; }

private:
    const Database* m_db;
    QString m_dialect;
    QString m_sql;
    QVariantList m_values;
};

// A sum read back from any driver: an integer, a double or a numeric's text; NULL is 0.
qint64 centsOf(const QVariant& v);
