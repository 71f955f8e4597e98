#pragma once

#include <memory>
#include <vector>

#include "lists/storage/TableSnapshot.h"

class ListData;

// A list's rows frozen in the order and filter they had: the column storage is shared (it is
// never changed once loaded), the row order is a copy of its own.
class ListSnapshot : public TableSnapshot {
public:
    ListSnapshot(std::shared_ptr<const ListData> data, std::vector<int> rows);

    int rowCount() const override;
    int columnCount() const override;
    QString columnName(int column) const override;
    ColumnKind columnKind(int column) const override;
    QVariant value(int row, int column) const override;
    QString dateTimeText(int row, int column) const override;

private:
    std::shared_ptr<const ListData> m_data;
    std::vector<int> m_rows;
};
