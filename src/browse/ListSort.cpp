#include "browse/ListSort.h"

#include <QString>
#include <algorithm>
#include <climits>
#include <numeric>
#include <utility>

#include "browse/ListData.h"
#include "browse/ParallelRows.h"

namespace {

// Sorting (key, row) pairs keeps the keys next to each other in memory, which matters at a
// million rows; the row breaks ties, so the result does not depend on the sort's stability.
template <class Key>
std::vector<int> sortByKeys(const std::vector<Key>& keys, const std::vector<bool>& nulls,
                            Qt::SortOrder order) {
    const size_t n = nulls.size();
    std::vector<int> nullRows;
    std::vector<std::pair<Key, int>> pairs;
    pairs.reserve(n);
    for (size_t r = 0; r < n; ++r) {
        if (nulls[r])
            nullRows.push_back(int(r));
        else
            pairs.emplace_back(keys[r], int(r));
    }
    if (order == Qt::AscendingOrder) {
        parallelrows::sort(pairs, [](const auto& a, const auto& b) { return a < b; });
    } else {
        parallelrows::sort(pairs, [](const auto& a, const auto& b) {
            return b.first < a.first || (!(a.first < b.first) && a.second < b.second);
        });
    }
    std::vector<int> rows;
    rows.reserve(n);
    if (order == Qt::AscendingOrder) rows = nullRows;
    for (const auto& p : pairs) rows.push_back(p.second);
    if (order == Qt::DescendingOrder) rows.insert(rows.end(), nullRows.begin(), nullRows.end());
    return rows;
}

// The first four UTF-16 code units as one number that orders like QString::compare does, so
// most comparisons never touch the strings themselves.
quint64 textPrefix(QStringView s) {
    quint64 key = 0;
    for (qsizetype i = 0; i < 4; ++i) key = (key << 16) | (i < s.size() ? s[i].unicode() : 0u);
    return key;
}

// `text(row)` gives a row's cell as a QStringView.
template <class Text>
std::vector<int> sortTexts(const Text& text, const std::vector<bool>& nulls, Qt::SortOrder order) {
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

// A dictionary column: its few distinct values are ordered once, then the rows are counted
// into the places of their value's rank, which keeps equal cells in row order.
std::vector<int> sortDictionary(const TextColumn& texts, const std::vector<bool>& nulls,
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
    const std::vector<quint16>& codes = texts.codes();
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

// Eight UTF-16 code units of a plain text cell as two numbers that order like
// QString::compare, read while the texts are walked in row order; only rows whose keys tie and
// whose texts are longer than the keys ever touch the texts again.
struct TextKey {
    quint64 high;
    quint64 low;
    quint32 row;
    quint32 length;
};

quint64 fourUnits(QStringView s, qsizetype from) {
    quint64 key = 0;
    for (qsizetype i = from; i < from + 4; ++i)
        key = (key << 16) | (i < s.size() ? s[i].unicode() : 0u);
    return key;
}

std::vector<int> sortPlainTexts(const TextColumn& texts, const std::vector<bool>& nulls,
                                Qt::SortOrder order) {
    const size_t n = nulls.size();
    std::vector<int> nullRows;
    for (size_t r = 0; r < n; ++r) {
        if (nulls[r]) nullRows.push_back(int(r));
    }
    std::vector<TextKey> keys(n - nullRows.size());
    {
        // Each part of the rows fills its own part of the keys: count the NULLs before it.
        const unsigned parts = parallelrows::threadsFor(n);
        std::vector<size_t> firstKey(parts + 1, 0);
        for (unsigned p = 0; p < parts; ++p) {
            const size_t from = n * p / parts, to = n * (p + 1) / parts;
            size_t count = 0;
            for (size_t r = from; r < to; ++r) count += nulls[r] ? 0 : 1;
            firstKey[p + 1] = firstKey[p] + count;
        }
        parallelrows::forEachPart(n, parts, [&](size_t from, size_t to, unsigned part) {
            size_t k = firstKey[part];
            for (size_t r = from; r < to; ++r) {
                if (nulls[r]) continue;
                const QStringView t = texts.at(r);
                keys[k++] = {fourUnits(t, 0), fourUnits(t, 4), quint32(r),
                             quint32(std::min<qsizetype>(t.size(), UINT_MAX))};
            }
        });
    }
    const bool ascending = order == Qt::AscendingOrder;
    parallelrows::sort(keys, [ascending](const TextKey& a, const TextKey& b) {
        if (a.high != b.high) return ascending ? a.high < b.high : a.high > b.high;
        if (a.low != b.low) return ascending ? a.low < b.low : a.low > b.low;
        return a.row < b.row;
    });

    // Runs of tied keys: equal texts when none is longer than the keys read so far and all are
    // as long; else the next eight units of each become its keys (one visit to each text, not
    // one per comparison), the run is sorted by them and its own tied runs are settled alike.
    const auto byKeys = [ascending](const TextKey& a, const TextKey& b) {
        if (a.high != b.high) return ascending ? a.high < b.high : a.high > b.high;
        if (a.low != b.low) return ascending ? a.low < b.low : a.low > b.low;
        return a.row < b.row;
    };
    struct Run {
        size_t first, last;
        qsizetype read;  // units already compared
    };
    const auto settleRuns = [&](size_t from, size_t to, unsigned) {
        std::vector<Run> pending{{from, to, 8}};
        while (!pending.empty()) {
            const Run run = pending.back();
            pending.pop_back();
            size_t i = run.first;
            while (i < run.last) {
                size_t j = i + 1;
                bool sameLength = true;
                quint32 longest = keys[i].length;
                while (j < run.last && keys[j].high == keys[i].high && keys[j].low == keys[i].low) {
                    sameLength = sameLength && keys[j].length == keys[i].length;
                    longest = std::max(longest, keys[j].length);
                    ++j;
                }
                if (j - i > 1 && (!sameLength || qsizetype(longest) > run.read)) {
                    const auto begin = keys.begin() + ptrdiff_t(i);
                    const auto end = keys.begin() + ptrdiff_t(j);
                    if (qsizetype(longest) <= run.read) {
                        // Equal up to the end of the longest: only U+0000 units differ, and the
                        // shorter text comes first.
                        std::sort(begin, end, [ascending](const TextKey& a, const TextKey& b) {
                            if (a.length != b.length)
                                return ascending ? a.length < b.length : a.length > b.length;
                            return a.row < b.row;
                        });
                    } else {
                        for (auto k = begin; k != end; ++k) {
                            const QStringView t = texts.at(k->row);
                            k->high = fourUnits(t, run.read);
                            k->low = fourUnits(t, run.read + 4);
                        }
                        std::sort(begin, end, byKeys);
                        pending.push_back({i, j, run.read + 8});
                    }
                }
                i = j;
            }
        }
    };
    // The parts split between runs, so that no run is settled by two threads.
    const unsigned parts = parallelrows::threadsFor(keys.size());
    std::vector<size_t> bounds{0};
    for (unsigned p = 1; p < parts; ++p) {
        size_t b = std::max(bounds.back(), keys.size() * p / parts);
        while (b > 0 && b < keys.size() && keys[b].high == keys[b - 1].high &&
               keys[b].low == keys[b - 1].low)
            ++b;
        bounds.push_back(b);
    }
    bounds.push_back(keys.size());
    parallelrows::forEachPart(
        size_t(bounds.size() - 1), unsigned(bounds.size() - 1),
        [&](size_t first, size_t, unsigned) { settleRuns(bounds[first], bounds[first + 1], 0); });

    std::vector<int> rows;
    rows.reserve(n);
    if (ascending) rows = nullRows;
    for (const TextKey& k : keys) rows.push_back(int(k.row));
    if (!ascending) rows.insert(rows.end(), nullRows.begin(), nullRows.end());
    return rows;
}

std::vector<int> sortOthers(const ListData& data, int column, Qt::SortOrder order) {
    const ListData::Column& col = data.column(column);
    std::vector<QString> texts;
    texts.reserve(col.others.size());
    for (const QVariant& v : col.others) texts.push_back(v.toString());
    return sortTexts([&](size_t r) { return QStringView(texts[r]); }, col.nulls, order);
}

}  // namespace

std::vector<int> sortedRows(const ListData& data, int column, Qt::SortOrder order) {
    const ListData::Column& col = data.column(column);
    switch (col.kind) {
        case ColumnKind::Text:
            if (col.texts.isDictionary()) return sortDictionary(col.texts, col.nulls, order);
            return sortPlainTexts(col.texts, col.nulls, order);
        case ColumnKind::Integer:
        case ColumnKind::DateTime:
            return sortByKeys(col.integers, col.nulls, order);
        case ColumnKind::Real:
            return sortByKeys(col.reals, col.nulls, order);
        case ColumnKind::Other:
            return sortOthers(data, column, order);
    }
    return {};
}
