#pragma once

#include <QString>
#include <Qt>
#include <utility>
#include <vector>

#include "lists/storage/ChunkedArray.h"
#include "lists/view/ParallelRows.h"

namespace listsort {

// The first four UTF-16 code units as one number that orders like QString::compare does, so
// most comparisons never touch the strings themselves.
inline quint64 textPrefix(QStringView s) {
    quint64 key = 0;
    for (qsizetype i = 0; i < 4; ++i) key = (key << 16) | (i < s.size() ? s[i].unicode() : 0u);
    return key;
}

// `text(row)` gives a row's cell as a QStringView.
template <class Text>
std::vector<int> sortTexts(const Text& text, const ChunkedBits& nulls, Qt::SortOrder order) {
    const size_t n = nulls.size();
    std::vector<int> nullRows;
    std::vector<std::pair<quint64, int>> keys;
    keys.reserve(n);
    for (size_t r = 0; r < n; ++r) {
        if (nulls[r])
            nullRows.push_back(int(r));
        else
            keys.emplace_back(textPrefix(text(r)), int(r));
    }
    const bool ascending = order == Qt::AscendingOrder;
    parallelrows::sort(
        keys, [&](const std::pair<quint64, int>& a, const std::pair<quint64, int>& b) {
            int c = a.first < b.first ? -1 : (a.first > b.first ? 1 : 0);
            if (c == 0)
                c = text(size_t(a.second)).compare(text(size_t(b.second)), Qt::CaseSensitive);
            if (c != 0) return ascending ? c < 0 : c > 0;
            return a.second < b.second;
        });
    std::vector<int> rows;
    rows.reserve(n);
    if (ascending) rows = nullRows;
    for (const auto& k : keys) rows.push_back(k.second);
    if (!ascending) rows.insert(rows.end(), nullRows.begin(), nullRows.end());
    return rows;
}

}  // namespace listsort
