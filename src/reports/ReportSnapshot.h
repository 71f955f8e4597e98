#pragma once

#include "lists/storage/TableSnapshot.h"
#include "reports/ReportTable.h"

// A report's table for the spreadsheet export: amounts and hours as numbers with their cents,
// a share as its percent, keys as text.
class ReportSnapshot : public TableSnapshot {
public:
    explicit ReportSnapshot(ReportTable table) : m_table(std::move(table)) {}

    int rowCount() const override { return int(m_table.rows.size()); }
    int columnCount() const override { return int(m_table.columns.size()); }
    QString columnName(int column) const override { return m_table.columns.at(column).header; }
    ColumnKind columnKind(int column) const override;
    QVariant value(int row, int column) const override;

private:
    ReportTable m_table;
};
