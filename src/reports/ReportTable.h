#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// A report as it is shown, exported and printed: its columns, its rows and which columns its
// chart draws. Money cells hold whole cents (qlonglong) and are shown with two decimals.
struct ReportTable {
    enum class Kind { Text, Count, Money, Hours, Percent };
    enum class Chart { Bars, Lines };

    struct Column {
        QString header;
        Kind kind = Kind::Text;
    };

    QString title;   // "营业收入"
    QString period;  // "2026-03-01 至 2026-03-31", or "截至 2026-03-20 12:00" for a report of now
    QList<Column> columns;
    QList<QVariantList> rows;
    // The chart: one category per row named by labelColumn, a series per value column.
    int labelColumn = 0;
    QList<int> chartColumns;
    Chart chart = Chart::Bars;
    QString valueAxis;  // "金额(元)", "小时", "合同数"
    QStringList notes;  // totals under the table: "合计 1263.43"

    // A cell as the table shows it: money and hours with two decimals, a share as "12.50%".
    QString text(int row, int column) const;
    // The number a chart draws for a cell: money in yuan, a share in percent.
    double chartValue(int row, int column) const;
};
