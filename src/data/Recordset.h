#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include "data/ColumnKind.h"

// A query's whole result, fetched at once and owned by the caller. Date-time columns hold
// QDateTime values whatever the backend stores; NULL is an invalid QVariant.
class Recordset {
public:
    struct Field {
        QString name;
        ColumnKind kind = ColumnKind::Other;
    };

    Recordset() = default;
    Recordset(QList<Field> fields, QList<QVariantList> rows);

    int fieldCount() const { return m_fields.size(); }
    const Field& field(int column) const { return m_fields.at(column); }
    const QList<Field>& fields() const { return m_fields; }
    int fieldIndex(const QString& name) const;  // -1 when there is no such column

    int recordCount() const { return m_rows.size(); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    const QVariantList& row(int r) const { return m_rows.at(r); }
    QVariant value(int row, int column) const;
    QVariant value(int row, const QString& column) const;

    // The value as the edit windows show it: NULL is the empty text, date-times in the fixed
    // form "yyyy-MM-dd HH:mm:ss", numbers in their shortest form, everything trimmed.
    QString text(int row, const QString& column) const;

private:
    QList<Field> m_fields;
    QList<QVariantList> m_rows;
};

// A cell's value as text, in the forms described for Recordset::text (not trimmed).
QString displayText(const QVariant& value);

// A date-time cell as any driver hands it back: SQLite's stored text ("yyyy-MM-dd HH:mm:ss", or
// another ISO form), a server's date-time as it is. Invalid when the text is no date-time.
QDateTime storedDateTime(const QVariant& value);
