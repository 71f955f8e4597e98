#include "reports/ReportTable.h"

#include "rental/Money.h"

QString ReportTable::text(int row, int column) const {
    const QVariant v = rows.at(row).at(column);
    switch (columns.at(column).kind) {
        case Kind::Money:
            return Money::fromCents(v.toLongLong()).fixedText();
        case Kind::Hours:
            return QString::number(v.toDouble(), 'f', 2);
        case Kind::Percent:
            return QString::number(v.toDouble() * 100, 'f', 2) + QLatin1Char('%');
        case Kind::Count:
            return QString::number(v.toLongLong());
        case Kind::Text:
            break;
    }
    return v.toString();
}

double ReportTable::chartValue(int row, int column) const {
    const QVariant v = rows.at(row).at(column);
    switch (columns.at(column).kind) {
        case Kind::Money:
            return Money::fromCents(v.toLongLong()).toNumber();
        case Kind::Percent:
            return v.toDouble() * 100;
        default:
            return v.toDouble();
    }
}
