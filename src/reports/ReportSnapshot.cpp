#include "reports/ReportSnapshot.h"

ColumnKind ReportSnapshot::columnKind(int column) const {
    switch (m_table.columns.at(column).kind) {
        case ReportTable::Kind::Count:
            return ColumnKind::Integer;
        case ReportTable::Kind::Text:
            return ColumnKind::Text;
        default:
            return ColumnKind::Real;
    }
}

QVariant ReportSnapshot::value(int row, int column) const {
    switch (m_table.columns.at(column).kind) {
        case ReportTable::Kind::Count:
            return m_table.rows.at(row).at(column).toLongLong();
        case ReportTable::Kind::Text:
            return m_table.rows.at(row).at(column).toString();
        default:
            return m_table.chartValue(row, column);
    }
}
