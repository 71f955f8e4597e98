#include "lists/view/sort/NumberSort.h"

#include <algorithm>
#include <numeric>

#include "lists/view/ParallelRows.h"
#include "lists/view/sort/RankSort.h"
#include "lists/view/sort/SortRows.h"

namespace listsort {

namespace {

struct NumberKey {
    quint64 key;
    quint32 row;
};

template <class Value>
std::vector<int> sortByKeys(const ChunkedArray<Value>& values, const ChunkedBits& nulls,
                            Qt::SortOrder order) {
    const bool ascending = order == Qt::AscendingOrder;
    const size_t n = nulls.size();
    std::vector<int> nullRows;
    std::vector<NumberKey> keys;
    keys.reserve(n);
    for (size_t r = 0; r < n; ++r) {
        if (nulls[r]) {
            nullRows.push_back(int(r));
        } else {
            const quint64 k = orderedKey(values[r]);
            keys.push_back({ascending ? k : ~k, quint32(r)});
        }
    }
    parallelrows::radixSort(
        keys, 8, [](const NumberKey& k, unsigned b) { return unsigned(k.key >> (8 * b)) & 0xffu; });
    std::vector<int> rows;
    rows.reserve(n);
    if (ascending) rows = nullRows;
    for (const NumberKey& k : keys) rows.push_back(int(k.row));
    if (!ascending) rows.insert(rows.end(), nullRows.begin(), nullRows.end());
    return rows;
}

// Numbers for sortByRanks: their ordered keys, which are equal exactly when the numbers are.
template <class Value>
class NumberValues {
public:
    struct Entry {
        quint64 key, hash;
    };

    explicit NumberValues(const ChunkedArray<Value>& values) : m_values(&values) {}

    quint64 read(size_t row, Entry* e) const {
        e->key = orderedKey((*m_values)[row]);
        return mixHash(e->key * kMix);
    }
    bool same(const Entry& kept, const Entry& e, size_t) const { return kept.key == e.key; }
    void keep(Entry*, size_t) {}
    void prefetchKept(const Entry&) const {}
    static int compare(const NumberValues&, const Entry& a, const NumberValues&, const Entry& b) {
        return a.key == b.key ? 0 : (a.key < b.key ? -1 : 1);
    }
    std::vector<quint32> sortValues(const std::vector<Entry>& entries) const {
        std::vector<quint32> order(entries.size());
        std::iota(order.begin(), order.end(), quint32(0));
        std::sort(order.begin(), order.end(),
                  [&](quint32 a, quint32 b) { return entries[a].key < entries[b].key; });
        return order;
    }

private:
    const ChunkedArray<Value>* m_values;
};

template <class Value>
std::vector<int> sortValues(const ChunkedArray<Value>& values, const ChunkedBits& nulls,
                            Qt::SortOrder order) {
    std::vector<int> rows;
    if (sortByRanks<NumberValues<Value>>(
            nulls, order, [&] { return NumberValues<Value>(values); }, &rows))
        return rows;
    return sortByKeys(values, nulls, order);
}

}  // namespace

std::vector<int> sortNumbers(const ChunkedArray<qint64>& values, const ChunkedBits& nulls,
                             Qt::SortOrder order) {
    return sortValues(values, nulls, order);
}

std::vector<int> sortNumbers(const ChunkedArray<double>& values, const ChunkedBits& nulls,
                             Qt::SortOrder order) {
    return sortValues(values, nulls, order);
}

}  // namespace listsort
