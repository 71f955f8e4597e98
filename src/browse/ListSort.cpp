#include "browse/ListSort.h"

#include <QString>
#include <algorithm>
#include <climits>
#include <cstring>
#include <numeric>
#include <utility>

#include "browse/ListData.h"
#include "browse/ParallelRows.h"

namespace {

// Numbers as unsigned keys that order like them, inverted when descending: a stable radix sort
// of the rows in row order then keeps equal cells in row order either way.
quint64 orderedKey(qint64 v) {
    return quint64(v) ^ (quint64(1) << 63);
}

quint64 orderedKey(double v) {
    if (v == 0) v = 0;  // -0.0 equals 0.0
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    return (bits & (quint64(1) << 63)) ? ~bits : bits | (quint64(1) << 63);
}

struct NumberKey {
    quint64 key;
    quint32 row;
};

template <class Value>
std::vector<int> sortByKeys(const std::vector<Value>& values, const std::vector<bool>& nulls,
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

// Descending keys are stored inverted, so that one ascending comparison serves both orders and
// ties still go by row.
quint64 directed(quint64 key, bool ascending) {
    return ascending ? key : ~key;
}

bool keyLess(const TextKey& a, const TextKey& b) {
    if (a.high != b.high) return a.high < b.high;
    if (a.low != b.low) return a.low < b.low;
    return a.row < b.row;
}

bool sameKey(const TextKey& a, const TextKey& b) {
    return a.high == b.high && a.low == b.low;
}

struct Run {
    size_t first, last;
};

// The tied runs of keys[from, to) that their next units must settle, once `read` units are
// compared. A run of equal lengths, none longer than `read`, holds equal texts; one whose
// texts all end within `read` differs only in U+0000 units and length, the shorter first.
void collectTiedRuns(std::vector<TextKey>& keys, size_t from, size_t to, qsizetype read,
                     bool ascending, std::vector<Run>* out) {
    size_t i = from;
    while (i < to) {
        size_t j = i + 1;
        bool sameLength = true;
        quint32 longest = keys[i].length;
        while (j < to && sameKey(keys[j], keys[i])) {
            sameLength = sameLength && keys[j].length == keys[i].length;
            longest = std::max(longest, keys[j].length);
            ++j;
        }
        if (j - i > 1 && (!sameLength || qsizetype(longest) > read)) {
            if (qsizetype(longest) <= read) {
                std::sort(keys.begin() + ptrdiff_t(i), keys.begin() + ptrdiff_t(j),
                          [ascending](const TextKey& a, const TextKey& b) {
                              if (a.length != b.length)
                                  return ascending ? a.length < b.length : a.length > b.length;
                              return a.row < b.row;
                          });
            } else {
                out->push_back({i, j});
            }
        }
        i = j;
    }
}

std::vector<int> sortPlainTexts(const TextColumn& texts, const std::vector<bool>& nulls,
                                Qt::SortOrder order) {
    const bool ascending = order == Qt::AscendingOrder;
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
                keys[k++] = {directed(fourUnits(t, 0), ascending),
                             directed(fourUnits(t, 4), ascending), quint32(r),
                             quint32(std::min<qsizetype>(t.size(), UINT_MAX))};
            }
        });
    }
    // Ordered by their first two units at the cost of a few passes over the keys, then each run
    // of the same two units by the whole keys: short runs, on a text column of many values.
    parallelrows::radixSort(keys, 4, [](const TextKey& k, unsigned b) {
        return unsigned(k.high >> (32 + 8 * b)) & 0xffu;
    });
    {
        const unsigned parts = parallelrows::threadsFor(keys.size());
        const auto samePrefix = [&](size_t a, size_t b) {
            return keys[a].high >> 32 == keys[b].high >> 32;
        };
        std::vector<size_t> bounds{0};
        for (unsigned p = 1; p < parts; ++p) {
            size_t b = std::max(bounds.back(), keys.size() * p / parts);
            while (b > 0 && b < keys.size() && samePrefix(b, b - 1)) ++b;
            bounds.push_back(b);
        }
        bounds.push_back(keys.size());
        parallelrows::forEachPart(size_t(bounds.size() - 1), unsigned(bounds.size() - 1),
                                  [&](size_t part, size_t, unsigned) {
                                      size_t i = bounds[part];
                                      const size_t end = bounds[part + 1];
                                      while (i < end) {
                                          size_t j = i + 1;
                                          while (j < end && samePrefix(j, i)) ++j;
                                          if (j - i > 1)
                                              std::sort(keys.begin() + ptrdiff_t(i),
                                                        keys.begin() + ptrdiff_t(j), keyLess);
                                          i = j;
                                      }
                                  });
    }

    // A tied run is settled by its texts from the ninth unit on. Those lie all over the column:
    // they are asked for a few rows ahead, each run sorted once its own have come.
    const auto settle = [&](size_t from, size_t to) {
        std::vector<Run> runs;
        collectTiedRuns(keys, from, to, 8, ascending, &runs);
        std::vector<quint32> positions;
        for (const Run& run : runs)
            for (size_t k = run.first; k < run.last; ++k) positions.push_back(quint32(k));
        constexpr size_t kAhead = 16;
        const auto byText = [&](const TextKey& a, const TextKey& b) {
            const int c = texts.at(a.row).mid(8).compare(texts.at(b.row).mid(8));
            if (c != 0) return ascending ? c < 0 : c > 0;
            return a.row < b.row;
        };
        size_t p = 0;
        for (const Run& run : runs) {
            for (; p < positions.size() && positions[p] < run.last; ++p) {
                if (p + 2 * kAhead < positions.size())
                    texts.prefetchStart(keys[positions[p + 2 * kAhead]].row);
                if (p + kAhead < positions.size())
                    texts.prefetchText(keys[positions[p + kAhead]].row);
            }
            // Mostly the same text many times (one customer's contracts): already in row order.
            const QStringView firstText = texts.at(keys[run.first].row);
            bool allEqual = true;
            for (size_t k = run.first + 1; k < run.last && allEqual; ++k) {
                const QStringView t = texts.at(keys[k].row);
                allEqual = t.size() == firstText.size() &&
                           std::equal(t.begin(), t.end(), firstText.begin());
            }
            if (!allEqual)
                std::sort(keys.begin() + ptrdiff_t(run.first), keys.begin() + ptrdiff_t(run.last),
                          byText);
        }
    };
    // The parts split between runs, so that no run is settled by two threads.
    const unsigned parts = parallelrows::threadsFor(keys.size());
    std::vector<size_t> bounds{0};
    for (unsigned p = 1; p < parts; ++p) {
        size_t b = std::max(bounds.back(), keys.size() * p / parts);
        while (b > 0 && b < keys.size() && sameKey(keys[b], keys[b - 1])) ++b;
        bounds.push_back(b);
    }
    bounds.push_back(keys.size());
    parallelrows::forEachPart(
        size_t(bounds.size() - 1), unsigned(bounds.size() - 1),
        [&](size_t first, size_t, unsigned) { settle(bounds[first], bounds[first + 1]); });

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
