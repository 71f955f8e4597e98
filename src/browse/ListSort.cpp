#include "browse/ListSort.h"

#include <QString>
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <memory>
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

// Ranking the distinct values first: each part of the rows looks its cells up in a hash table
// of the values it has met, sorts those few, and the parts' sorted values are merged into
// ranks; the rows are then counted into the places of their ranks in row order, which keeps
// equal cells in row order in both directions. Every row is read once, in row order, and each
// distinct value is compared only with other distinct values. `Part` reads, compares and keeps
// one part's values (see NumberValues); sortByRanks() fails, and the caller sorts otherwise,
// once a part finds its values mostly distinct.
constexpr quint64 kMix = 0x9e3779b97f4a7c15ull;

quint64 mixHash(quint64 h) {
    h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ull;
    h = (h ^ (h >> 27)) * 0x94d049bb133111ebull;
    return h ^ (h >> 31);
}

template <class Part>
class DistinctTable {
public:
    using Entry = typename Part::Entry;

    explicit DistinctTable(Part part) : m_part(std::move(part)), m_slots(4096, 0) {}

    // Rows [from, to) that are not NULL, each given its value's index in `codes`; false once
    // there are more than `limit` values or `stop` is set. The values of a block of rows are
    // read first and their places in the table asked for, since those lie all over it.
    bool addRows(size_t from, size_t to, const std::vector<bool>& nulls, quint32* codes,
                 size_t limit, const std::atomic<bool>& stop) {
        constexpr size_t kBlock = 32;
        size_t rows[kBlock];
        Entry entries[kBlock];
        quint64 hashes[kBlock];
        for (size_t first = from; first < to; first += kBlock) {
            if (stop.load(std::memory_order_relaxed)) return false;
            const size_t last = std::min(to, first + kBlock);
            size_t count = 0;
            for (size_t r = first; r < last; ++r) {
                if (nulls[r]) continue;
                rows[count] = r;
                hashes[count] = m_part.read(r, &entries[count]);
                __builtin_prefetch(m_slots.data() + (size_t(hashes[count]) & (m_slots.size() - 1)));
                ++count;
            }
            for (size_t k = 0; k < count; ++k) {
                const quint64 slot = m_slots[size_t(hashes[k]) & (m_slots.size() - 1)];
                if (slot != 0) __builtin_prefetch(m_entries.data() + (quint32(slot) - 1));
            }
            for (size_t k = 0; k < count; ++k) {
                if (!add(rows[k], &entries[k], hashes[k], &codes[rows[k]], limit)) return false;
            }
        }
        return true;
    }

    // The values in order: indexes into entries().
    std::vector<quint32> sorted() const {
        std::vector<quint32> order(m_entries.size());
        std::iota(order.begin(), order.end(), quint32(0));
        std::sort(order.begin(), order.end(), [&](quint32 a, quint32 b) {
            return Part::compare(m_part, m_entries[a], m_part, m_entries[b]) < 0;
        });
        return order;
    }

    const Part& part() const { return m_part; }
    const std::vector<Entry>& entries() const { return m_entries; }

private:
    bool add(size_t row, Entry* e, quint64 hash, quint32* code, size_t limit) {
        size_t i = size_t(hash) & (m_slots.size() - 1);
        const quint64 tag = hash >> 32;
        for (;;) {
            const quint64 slot = m_slots[i];
            if (slot == 0) break;
            if (slot >> 32 == tag) {
                const quint32 index = quint32(slot) - 1;
                if (m_part.same(m_entries[index], *e, row)) {
                    *code = index;
                    return true;
                }
            }
            i = (i + 1) & (m_slots.size() - 1);
        }
        if (m_entries.size() >= limit) return false;
        m_part.keep(e, row);
        e->hash = hash;
        *code = quint32(m_entries.size());
        m_entries.push_back(*e);
        m_slots[i] = (tag << 32) | (m_entries.size());
        if (m_entries.size() * 2 > m_slots.size()) grow();
        return true;
    }

    void grow() {
        std::vector<quint64> grown(m_slots.size() * 2, 0);
        const size_t mask = grown.size() - 1;
        for (size_t k = 0; k < m_entries.size(); ++k) {
            const quint64 hash = m_entries[k].hash;
            size_t i = size_t(hash) & mask;
            while (grown[i] != 0) i = (i + 1) & mask;
            grown[i] = ((hash >> 32) << 32) | (k + 1);
        }
        m_slots.swap(grown);
    }

    Part m_part;
    std::vector<Entry> m_entries;
    std::vector<quint64> m_slots;  // hash's upper half, entry + 1; 0 is empty
};

template <class Part, class MakePart>
bool sortByRanks(const std::vector<bool>& nulls, Qt::SortOrder order, MakePart makePart,
                 std::vector<int>* out) {
    const size_t n = nulls.size();
    const unsigned parts = parallelrows::threadsFor(n);
    std::vector<std::unique_ptr<DistinctTable<Part>>> tables(parts);
    std::vector<quint32> codes(n);
    std::vector<size_t> nullCounts(parts, 0);
    std::atomic<bool> tooMany{false};
    parallelrows::forEachPart(n, parts, [&](size_t from, size_t to, unsigned p) {
        tables[p] = std::make_unique<DistinctTable<Part>>(makePart());
        DistinctTable<Part>& table = *tables[p];
        // Mostly distinct values gain nothing from a table: a quarter of the rows is the limit.
        const size_t limit = std::max<size_t>(1024, (to - from) / 4);
        if (!table.addRows(from, to, nulls, codes.data(), limit, tooMany)) {
            tooMany = true;
            return;
        }
        nullCounts[p] = size_t(
            std::count(nulls.begin() + ptrdiff_t(from), nulls.begin() + ptrdiff_t(to), true));
    });
    if (tooMany) return false;

    // The parts' sorted values merged: equal values in several parts share their rank.
    std::vector<std::vector<quint32>> sorted(parts);
    parallelrows::forEachPart(parts, parts,
                              [&](size_t p, size_t, unsigned) { sorted[p] = tables[p]->sorted(); });
    std::vector<std::vector<quint32>> ranks(parts);
    for (unsigned p = 0; p < parts; ++p) ranks[p].resize(sorted[p].size());
    std::vector<size_t> head(parts, 0);
    quint32 rankCount = 0;
    for (;;) {
        int least = -1;
        for (unsigned p = 0; p < parts; ++p) {
            if (head[p] == sorted[p].size()) continue;
            if (least < 0 ||
                Part::compare(
                    tables[p]->part(), tables[p]->entries()[sorted[p][head[p]]],
                    tables[size_t(least)]->part(),
                    tables[size_t(least)]->entries()[sorted[size_t(least)][head[size_t(least)]]]) <
                    0)
                least = int(p);
        }
        if (least < 0) break;
        const auto& leastTable = *tables[size_t(least)];
        const auto& leastEntry = leastTable.entries()[sorted[size_t(least)][head[size_t(least)]]];
        for (unsigned p = 0; p < parts; ++p) {
            if (head[p] == sorted[p].size()) continue;
            const quint32 index = sorted[p][head[p]];
            if (int(p) == least || Part::compare(tables[p]->part(), tables[p]->entries()[index],
                                                 leastTable.part(), leastEntry) == 0) {
                ranks[p][index] = rankCount;
                ++head[p];
            }
        }
        ++rankCount;
    }

    // Where each part's rows of each rank go: ranks in order, parts in order within a rank.
    const bool ascending = order == Qt::AscendingOrder;
    std::vector<std::vector<quint32>> next(parts, std::vector<quint32>(rankCount, 0));
    parallelrows::forEachPart(n, parts, [&](size_t from, size_t to, unsigned p) {
        quint32* count = next[p].data();
        const quint32* rank = ranks[p].data();
        for (size_t r = from; r < to; ++r) {
            if (!nulls[r]) ++count[rank[codes[r]]];
        }
    });
    size_t totalNulls = 0;
    for (const size_t c : nullCounts) totalNulls += c;
    std::vector<size_t> nextNull(parts);
    size_t place = ascending ? 0 : n - totalNulls;
    for (unsigned p = 0; p < parts; ++p) {
        nextNull[p] = place;
        place += nullCounts[p];
    }
    place = ascending ? totalNulls : 0;
    for (quint32 k = 0; k < rankCount; ++k) {
        const quint32 rank = ascending ? k : rankCount - 1 - k;
        for (unsigned p = 0; p < parts; ++p) {
            const quint32 count = next[p][rank];
            next[p][rank] = quint32(place);
            place += count;
        }
    }
    out->resize(n);
    int* rows = out->data();
    parallelrows::forEachPart(n, parts, [&](size_t from, size_t to, unsigned p) {
        quint32* at = next[p].data();
        const quint32* rank = ranks[p].data();
        size_t nullAt = nextNull[p];
        for (size_t r = from; r < to; ++r) {
            if (nulls[r])
                rows[nullAt++] = int(r);
            else
                rows[at[rank[codes[r]]]++] = int(r);
        }
    });
    return true;
}

// Numbers for sortByRanks: their ordered keys, which are equal exactly when the numbers are.
template <class Value>
class NumberValues {
public:
    struct Entry {
        quint64 key, hash;
    };

    explicit NumberValues(const std::vector<Value>& values) : m_values(&values) {}

    quint64 read(size_t row, Entry* e) const {
        e->key = orderedKey((*m_values)[row]);
        return mixHash(e->key * kMix);
    }
    bool same(const Entry& kept, const Entry& e, size_t) const { return kept.key == e.key; }
    void keep(Entry*, size_t) {}
    static int compare(const NumberValues&, const Entry& a, const NumberValues&, const Entry& b) {
        return a.key == b.key ? 0 : (a.key < b.key ? -1 : 1);
    }

private:
    const std::vector<Value>* m_values;
};

// Descending keys are stored inverted, so that one ascending comparison serves both orders and
// ties still go by row.
quint64 directed(quint64 key, bool ascending) {
    return ascending ? key : ~key;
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

// Keys that fit the caches are sorted by stable passes over their bytes, least significant
// first, skipping the bytes they all share; the fewest go by insertion. Either way equal keys
// keep their order, which is row order.
constexpr size_t kCachedKeys = 32768;

void sortCachedKeys(TextKey* keys, size_t n, TextKey* scratch) {
    if (n < 2) return;
    if (n <= 32) {
        for (size_t i = 1; i < n; ++i) {
            const TextKey k = keys[i];
            size_t j = i;
            for (; j > 0 && (k.high < keys[j - 1].high ||
                             (k.high == keys[j - 1].high && k.low < keys[j - 1].low));
                 --j)
                keys[j] = keys[j - 1];
            keys[j] = k;
        }
        return;
    }
    quint64 orHigh = 0, andHigh = ~quint64(0), orLow = 0, andLow = ~quint64(0);
    for (size_t i = 0; i < n; ++i) {
        orHigh |= keys[i].high;
        andHigh &= keys[i].high;
        orLow |= keys[i].low;
        andLow &= keys[i].low;
    }
    const quint64 varies[2] = {orLow ^ andLow, orHigh ^ andHigh};
    quint32 counts[16][256] = {};
    for (size_t i = 0; i < n; ++i) {
        for (unsigned b = 0; b < 8; ++b) {
            ++counts[b][(keys[i].low >> (8 * b)) & 0xffu];
            ++counts[8 + b][(keys[i].high >> (8 * b)) & 0xffu];
        }
    }
    TextKey* from = keys;
    TextKey* to = scratch;
    for (unsigned b = 0; b < 16; ++b) {
        const unsigned shift = 8 * (b % 8);
        if (((varies[b / 8] >> shift) & 0xffu) == 0) continue;
        quint32 place[256];
        quint32 next = 0;
        for (unsigned v = 0; v < 256; ++v) {
            place[v] = next;
            next += counts[b][v];
        }
        if (b < 8) {
            for (size_t i = 0; i < n; ++i) to[place[(from[i].low >> shift) & 0xffu]++] = from[i];
        } else {
            for (size_t i = 0; i < n; ++i) to[place[(from[i].high >> shift) & 0xffu]++] = from[i];
        }
        std::swap(from, to);
    }
    if (from != keys) std::copy(from, from + n, keys);
}

// Unit `unit` (0 to 7) of a key.
unsigned keyUnit(const TextKey& k, unsigned unit) {
    return unsigned((unit < 4 ? k.high >> (48 - 16 * unit) : k.low >> (48 - 16 * (unit - 4))) &
                    0xffffu);
}

struct Bucket {
    size_t first, last;
    unsigned sharedUnits;  // the key units all its keys have in common
};

// Splits keys[bucket) by their next unit, keeping their order within each unit; `parts`
// threads count and move their own parts of it.
void splitBucket(std::vector<TextKey>& keys, const Bucket& bucket, unsigned parts,
                 std::vector<Bucket>* out) {
    const size_t n = bucket.last - bucket.first;
    TextKey* at = keys.data() + bucket.first;
    const unsigned unit = bucket.sharedUnits;
    std::vector<std::vector<quint32>> counts(parts, std::vector<quint32>(65536, 0));
    parallelrows::forEachPart(n, parts, [&](size_t from, size_t to, unsigned p) {
        quint32* c = counts[p].data();
        for (size_t i = from; i < to; ++i) ++c[keyUnit(at[i], unit)];
    });
    size_t next = 0;
    for (unsigned v = 0; v < 65536; ++v) {
        const size_t begin = next;
        for (unsigned p = 0; p < parts; ++p) {
            const quint32 c = counts[p][v];
            counts[p][v] = quint32(next);
            next += c;
        }
        if (next > begin) out->push_back({bucket.first + begin, bucket.first + next, unit + 1});
    }
    std::vector<TextKey> moved(n);
    parallelrows::forEachPart(n, parts, [&](size_t from, size_t to, unsigned p) {
        quint32* place = counts[p].data();
        for (size_t i = from; i < to; ++i) moved[place[keyUnit(at[i], unit)]++] = at[i];
    });
    parallelrows::forEachPart(n, parts, [&](size_t from, size_t to, unsigned) {
        std::copy(moved.begin() + ptrdiff_t(from), moved.begin() + ptrdiff_t(to),
                  at + ptrdiff_t(from));
    });
}

// One thread's buckets; one larger than the caches is split by its next unit first.
void sortBuckets(std::vector<TextKey>& keys, const std::vector<Bucket>& buckets) {
    std::vector<TextKey> scratch;
    std::vector<Bucket> work(buckets.rbegin(), buckets.rend());
    while (!work.empty()) {
        const Bucket b = work.back();
        work.pop_back();
        const size_t n = b.last - b.first;
        if (n < 2 || b.sharedUnits >= 8) continue;
        if (n > kCachedKeys) {
            std::vector<Bucket> split;
            splitBucket(keys, b, 1, &split);
            work.insert(work.end(), split.rbegin(), split.rend());
            continue;
        }
        if (scratch.size() < n) scratch.resize(std::max(n, size_t(1024)));
        sortCachedKeys(keys.data() + b.first, n, scratch.data());
    }
}

std::vector<int> sortPlainTexts(const TextColumn& texts, const std::vector<bool>& nulls,
                                Qt::SortOrder order) {
    const bool ascending = order == Qt::AscendingOrder;
    const size_t n = nulls.size();
    const unsigned parts = parallelrows::threadsFor(n);
    // The keys are counted by their first unit and written straight into that unit's place,
    // reading the texts in row order twice instead of moving every key a few times.
    std::vector<std::vector<quint32>> counts(parts, std::vector<quint32>(65536, 0));
    std::vector<size_t> nullCounts(parts, 0);
    const auto firstUnit = [&](size_t r) {
        const QStringView t = texts.at(r);
        const unsigned u = t.isEmpty() ? 0u : t[0].unicode();
        return ascending ? u : 0xffffu - u;
    };
    parallelrows::forEachPart(n, parts, [&](size_t from, size_t to, unsigned p) {
        quint32* c = counts[p].data();
        size_t nullCount = 0;
        for (size_t r = from; r < to; ++r) {
            if (nulls[r])
                ++nullCount;
            else
                ++c[firstUnit(r)];
        }
        nullCounts[p] = nullCount;
    });
    std::vector<Bucket> buckets;
    size_t next = 0;
    for (unsigned v = 0; v < 65536; ++v) {
        const size_t begin = next;
        for (unsigned p = 0; p < parts; ++p) {
            const quint32 c = counts[p][v];
            counts[p][v] = quint32(next);
            next += c;
        }
        if (next > begin) buckets.push_back({begin, next, 1});
    }
    std::vector<TextKey> keys(next);
    parallelrows::forEachPart(n, parts, [&](size_t from, size_t to, unsigned p) {
        quint32* place = counts[p].data();
        for (size_t r = from; r < to; ++r) {
            if (nulls[r]) continue;
            const QStringView t = texts.at(r);
            const TextKey k{directed(fourUnits(t, 0), ascending),
                            directed(fourUnits(t, 4), ascending), quint32(r),
                            quint32(std::min<qsizetype>(t.size(), UINT_MAX))};
            keys[place[k.high >> 48]++] = k;
        }
    });
    counts.clear();

    // Buckets too large for one thread's share are split by all threads; the rest are dealt
    // out largest first to the thread with the least so far.
    const size_t share = std::max<size_t>(kCachedKeys, keys.size() / (2 * parts));
    for (size_t i = 0; i < buckets.size();) {
        const Bucket b = buckets[i];
        if (parts > 1 && b.last - b.first > share && b.sharedUnits < 8) {
            std::vector<Bucket> split;
            splitBucket(keys, b, parts, &split);
            buckets.erase(buckets.begin() + ptrdiff_t(i));
            buckets.insert(buckets.begin() + ptrdiff_t(i), split.begin(), split.end());
        } else {
            ++i;
        }
    }
    {
        std::vector<std::vector<Bucket>> dealt(parts);
        std::vector<size_t> load(parts, 0);
        std::vector<Bucket> bySize = buckets;
        std::sort(bySize.begin(), bySize.end(), [](const Bucket& a, const Bucket& b) {
            return a.last - a.first > b.last - b.first;
        });
        for (const Bucket& b : bySize) {
            const size_t p = size_t(std::min_element(load.begin(), load.end()) - load.begin());
            dealt[p].push_back(b);
            load[p] += b.last - b.first;
        }
        parallelrows::forEachPart(size_t(parts), parts,
                                  [&](size_t p, size_t, unsigned) { sortBuckets(keys, dealt[p]); });
    }

    // A tied run is settled by its texts from the ninth unit on. Those lie all over the column,
    // so the texts of a few thousand tied rows are looked up together, every lookup independent
    // of the others, before any of them is compared.
    const auto settle = [&](size_t from, size_t to) {
        std::vector<Run> runs;
        collectTiedRuns(keys, from, to, 8, ascending, &runs);
        const auto byText = [&](const TextKey& a, const TextKey& b) {
            const int c = texts.at(a.row).mid(8).compare(texts.at(b.row).mid(8));
            if (c != 0) return ascending ? c < 0 : c > 0;
            return a.row < b.row;
        };
        constexpr size_t kLookups = 1024;
        std::vector<QStringView> views;
        for (size_t first = 0; first < runs.size();) {
            size_t last = first, rows = 0;
            while (last < runs.size() &&
                   (rows == 0 || rows + runs[last].last - runs[last].first <= kLookups)) {
                rows += runs[last].last - runs[last].first;
                ++last;
            }
            views.clear();
            for (size_t q = first; q < last; ++q)
                for (size_t k = runs[q].first; k < runs[q].last; ++k) {
                    const QStringView t = texts.at(keys[k].row);
                    __builtin_prefetch(t.utf16() + 8);
                    __builtin_prefetch(t.utf16() + t.size() - 1);
                    views.push_back(t);
                }
            const QStringView* view = views.data();
            for (size_t q = first; q < last; ++q) {
                const size_t count = runs[q].last - runs[q].first;
                // Mostly the same text many times (one customer's contracts): in row order.
                bool allEqual = true;
                for (size_t k = 1; k < count && allEqual; ++k)
                    allEqual = view[k].size() == view[0].size() &&
                               std::equal(view[k].begin() + 8, view[k].end(), view[0].begin() + 8);
                if (!allEqual)
                    std::sort(keys.begin() + ptrdiff_t(runs[q].first),
                              keys.begin() + ptrdiff_t(runs[q].last), byText);
                view += count;
            }
            first = last;
        }
    };
    // The parts split between runs, so that no run is settled by two threads.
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
    const auto addNulls = [&] {
        for (size_t r = 0; r < n; ++r) {
            if (nulls[r]) rows.push_back(int(r));
        }
    };
    if (ascending) addNulls();
    for (const TextKey& k : keys) rows.push_back(int(k.row));
    if (!ascending) addNulls();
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
        case ColumnKind::Text: {
            if (col.texts.isDictionary()) return sortDictionary(col.texts, col.nulls, order);
            return sortPlainTexts(col.texts, col.nulls, order);
        }
        case ColumnKind::Integer:
        case ColumnKind::DateTime: {
            std::vector<int> rows;
            if (sortByRanks<NumberValues<qint64>>(
                    col.nulls, order, [&] { return NumberValues<qint64>(col.integers); }, &rows))
                return rows;
            return sortByKeys(col.integers, col.nulls, order);
        }
        case ColumnKind::Real: {
            std::vector<int> rows;
            if (sortByRanks<NumberValues<double>>(
                    col.nulls, order, [&] { return NumberValues<double>(col.reals); }, &rows))
                return rows;
            return sortByKeys(col.reals, col.nulls, order);
        }
        case ColumnKind::Other:
            return sortOthers(data, column, order);
    }
    return {};
}
