#include "lists/view/ListViewChange.h"

#include <numeric>

#include "lists/storage/ListData.h"
#include "lists/view/ListSort.h"

void ListViewChange::compute() {
    if (sortColumn >= 0 && !sorted)
        sorted = std::make_shared<const std::vector<int>>(sortedRows(*data, sortColumn, sortOrder));
    if (filter) {
        order = filter->select(*data, sorted.get());
    } else if (sorted) {
        order = *sorted;
    } else {
        order.resize(size_t(data->rowCount()));
        std::iota(order.begin(), order.end(), 0);
    }
}
