#include "lists/storage/ListSnapshot.h"

#include "lists/storage/ListData.h"

ListSnapshot::ListSnapshot(std::shared_ptr<const ListData> data, std::vector<int> rows)
    : m_data(std::move(data)), m_rows(std::move(rows)) {}

int ListSnapshot::rowCount() const {
    return int(m_rows.size());
}

int ListSnapshot::columnCount() const {
    return m_data->columnCount();
}

QString ListSnapshot::columnName(int column) const {
    return m_data->columnName(column);
}

ColumnKind ListSnapshot::columnKind(int column) const {
    return m_data->columnKind(column);
}

QVariant ListSnapshot::value(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return {};
    return m_data->value(m_rows[size_t(row)], column);
}

QString ListSnapshot::dateTimeText(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return {};
    return m_data->text(m_rows[size_t(row)], column);
}
