#pragma once

#include <Qt>
#include <memory>
#include <optional>
#include <vector>

#include "lists/view/ListFilter.h"

class ListData;

// A new view of a list's rows, a sort or a filter, in three steps: the model prepares it from
// its state (ListModel::prepareSort, prepareFilter), anyone computes it on any thread (it reads
// only rows that no longer change), and the model applies the result (ListModel::apply), which
// refuses one the rows or a newer request have overtaken.
struct ListViewChange {
    enum class Kind { Sort, Filter };

    Kind kind = Kind::Sort;
    quint64 rowsGeneration = 0;  // the model's rows it was made for
    quint64 request = 0;         // the model's request number
    std::shared_ptr<const ListData> data;
    int sortColumn = -1;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
    std::optional<ListFilter> filter;
    // Every row in sort order: given when the model had it already, else computed.
    std::shared_ptr<const std::vector<int>> sorted;
    std::vector<int> order;  // the result: the rows the grid shows, in its order

    // Any thread.
    void compute();
};
