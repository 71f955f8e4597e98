#include "data/Recordset.h"

#include <QDateTime>

#include "util/NumberText.h"

Recordset::Recordset(QList<Field> fields, QList<QVariantList> rows)
    : m_fields(std::move(fields)), m_rows(std::move(rows)) {}

int Recordset::fieldIndex(const QString& name) const {
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QVariant Recordset::value(int row, int column) const {
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_fields.size()) return {};
    return m_rows[row].value(column);
}

QVariant Recordset::value(int row, const QString& column) const {
    return value(row, fieldIndex(column));
}

QString Recordset::text(int row, const QString& column) const {
    return displayText(value(row, column)).trimmed();
}

QDateTime storedDateTime(const QVariant& value) {
    if (value.metaType().id() != QMetaType::QString) return value.toDateTime();
    // The form the program writes is read by its positions: a general parse costs some twenty
    // times as much, which a report of a few hundred rows feels.
    static constexpr char kForm[] = "0000-00-00 00:00:00";
    const QString s = value.toString();
    if (s.size() == int(sizeof kForm) - 1) {
        int parts[6] = {};
        int part = 0;
        bool fixed = true;
        for (int i = 0; i < s.size() && fixed; ++i) {
            const char16_t c = s.at(i).unicode();
            if (kForm[i] != '0') {
                fixed = c == char16_t(kForm[i]);
                ++part;
            } else {
                fixed = c >= u'0' && c <= u'9';
                parts[part] = parts[part] * 10 + (c - u'0');
            }
        }
        const QDate date(parts[0], parts[1], parts[2]);
        const QTime time(parts[3], parts[4], parts[5]);
        if (fixed && date.isValid() && time.isValid()) return QDateTime(date, time);
    }
    return QDateTime::fromString(s, Qt::ISODate);
}

QString displayText(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return {};
    switch (value.metaType().id()) {
        case QMetaType::QDateTime:
            return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        case QMetaType::QDate:
            return value.toDate().toString(QStringLiteral("yyyy-MM-dd")) +
                   QStringLiteral(" 00:00:00");
        case QMetaType::Double:
        case QMetaType::Float:
            return numberText(value.toDouble());
        default:
            return value.toString();
    }
}
