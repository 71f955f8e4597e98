#include "lists/view/sort/DictionarySort.h"

#include <algorithm>
#include <numeric>

#include "lists/storage/TextColumn.h"

namespace listsort {

std::vector<int> sortDictionary(const TextColumn& texts, const ChunkedBits& nulls,
                                Qt::SortOrder order) {
    const size_t distinct = texts.distinctCount();
    std::vector<quint32> byValue(distinct);
    std::iota(byValue.begin(), byValue.end(), quint32(0));
    std::sort(byValue.begin(), byValue.end(), [&](quint32 a, quint32 b) {
        return texts.distinct(a).compare(texts.distinct(b), Qt::CaseSensitive) < 0;
    });
    const bool ascending = order == Qt::AscendingOrder;
    std::vector<quint32> rank(distinct);
    for (size_t i = 0; i < distinct; ++i)
        rank[byValue[i]] = quint32(ascending ? i : distinct - 1 - i);
    const ChunkedArray<quint16>& codes = texts.codes();
    const size_t n = codes.size();
    std::vector<size_t> start(distinct + 1, 0);
    size_t nullCount = 0;
    for (size_t r = 0; r < n; ++r) {
        if (nulls[r])
            ++nullCount;
        else
            ++start[rank[codes[r]] + 1];
    }
    // NULLs first when ascending, last when descending.
    const size_t base = ascending ? nullCount : 0;
    size_t nextNull = ascending ? 0 : n - nullCount;
    start[0] = base;
    for (size_t i = 1; i <= distinct; ++i) start[i] += start[i - 1];
    std::vector<int> rows(n);
    for (size_t r = 0; r < n; ++r) {
        if (nulls[r])
            rows[nextNull++] = int(r);
        else
            rows[start[rank[codes[r]]]++] = int(r);
    }
    return rows;
}

}  // namespace listsort
