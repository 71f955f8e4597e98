#include "lists/view/ListSort.h"

#include <QString>
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <limits>
#include <memory>
#include <numeric>
#include <utility>

#include "lists/storage/ListData.h"
#include "lists/view/ParallelRows.h"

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

// Ranking the distinct values first: each part of the rows looks its cells up in a hash table
// of the values it has met, sorts those few, and the parts' sorted values are merged into
// ranks; the rows are then counted into the places of their ranks in row order, which keeps
// equal cells in row order in both directions. Every row is read once, in row order, and each
// distinct value is compared only with other distinct values. `Values` reads, compares and keeps
// one part's values (see NumberValues); sortByRanks() fails, and the caller sorts otherwise,
// once a part finds its values mostly distinct.
constexpr quint64 kMix = 0x9e3779b97f4a7c15ull;

quint64 mixHash(quint64 h) {
    h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ull;
    h = (h ^ (h >> 27)) * 0x94d049bb133111ebull;
    return h ^ (h >> 31);
}

template <class Values>
class DistinctTable {
public:
    using Entry = typename Values::Entry;

    explicit DistinctTable(Values values) : m_values(std::move(values)), m_slots(4096, 0) {}

    // The rows of [from, to) that take(row) accepts, each given its value's index in `codes`;
    // false once there are more than `limit` values, or more than half the rows' number once
    // `judgeAfter` rows are in, or `stop` is set. The table lies all over memory: blocks of rows
    // go through it in steps, each step asking for what the next step of the block reads while
    // the blocks behind and ahead take their own steps.
    template <class Take>
    bool addRows(size_t from, size_t to, Take take, quint32* codes, size_t limit, size_t judgeAfter,
                 const std::atomic<bool>& stop) {
        constexpr size_t kBlock = 32, kSteps = 4;
        struct Block {
            size_t rows[kBlock];
            Entry entries[kBlock];
            quint64 hashes[kBlock];
            size_t count = 0;
        };
        Block blocks[kSteps];
        size_t taken = 0;
        bool judged = false;
        size_t next = from;
        const size_t blockCount = (to - from + kBlock - 1) / kBlock;
        for (size_t b = 0; b < blockCount + kSteps - 1; ++b) {
            if (stop.load(std::memory_order_relaxed)) return false;
            if (!judged && taken >= judgeAfter) {
                if (m_entries.size() * 2 > taken) return false;
                judged = true;
            }
            const size_t mask = m_slots.size() - 1;
            if (b < blockCount) {  // read the values, ask for their slots
                Block& k = blocks[b % kSteps];
                k.count = 0;
                const size_t last = std::min(to, next + kBlock);
                for (; next < last; ++next) {
                    if (!take(next)) continue;
                    k.rows[k.count] = next;
                    k.hashes[k.count] = m_values.read(next, &k.entries[k.count]);
                    __builtin_prefetch(m_slots.data() + (size_t(k.hashes[k.count]) & mask));
                    ++k.count;
                }
            }
            if (b >= 1 && b - 1 < blockCount) {  // ask for the values the slots name
                const Block& k = blocks[(b - 1) % kSteps];
                for (size_t i = 0; i < k.count; ++i) {
                    const quint64 slot = m_slots[size_t(k.hashes[i]) & mask];
                    if (slot != 0) __builtin_prefetch(m_entries.data() + (quint32(slot) - 1));
                }
            }
            if (b >= 2 && b - 2 < blockCount) {  // ask for the rest of those values
                const Block& k = blocks[(b - 2) % kSteps];
                for (size_t i = 0; i < k.count; ++i) {
                    const quint64 slot = m_slots[size_t(k.hashes[i]) & mask];
                    if (slot != 0 && slot >> 32 == k.hashes[i] >> 32)
                        m_values.prefetchKept(m_entries[quint32(slot) - 1]);
                }
            }
            if (b >= 3 && b - 3 < blockCount) {
                Block& k = blocks[(b - 3) % kSteps];
                for (size_t i = 0; i < k.count; ++i) {
                    if (!add(k.rows[i], &k.entries[i], k.hashes[i], &codes[k.rows[i]], limit))
                        return false;
                }
                taken += k.count;
            }
        }
        return true;
    }

    // The values in order: indexes into entries().
    std::vector<quint32> sorted() const { return m_values.sortValues(m_entries); }

    const Values& values() const { return m_values; }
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
                if (m_values.same(m_entries[index], *e, row)) {
                    *code = index;
                    return true;
                }
            }
            i = (i + 1) & (m_slots.size() - 1);
        }
        if (m_entries.size() >= limit) return false;
        m_values.keep(e, row);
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

    Values m_values;
    std::vector<Entry> m_entries;
    std::vector<quint64> m_slots;  // hash's upper half, entry + 1; 0 is empty
};

// The rows counted into the places of their ranks, in row order within a rank, NULLs first
// ascending and last descending; `parts` threads take consecutive parts of the rows. A row's
// rank is rankOf(codes[row], row, part), below rankCount; it replaces the code.
template <class RankOf>
void placeByRanks(const std::vector<bool>& nulls, Qt::SortOrder order, unsigned parts,
                  quint32 rankCount, std::vector<quint32>& codes, RankOf rankOf,
                  std::vector<int>* out) {
    // Where each part's rows of each rank go: ranks in order, parts in order within a rank.
    const bool ascending = order == Qt::AscendingOrder;
    const size_t n = nulls.size();
    std::vector<std::vector<quint32>> next(parts, std::vector<quint32>(rankCount, 0));
    parallelrows::forEachPart(n, parts, [&](size_t from, size_t to, unsigned p) {
        quint32* count = next[p].data();
        for (size_t r = from; r < to; ++r) {
            if (nulls[r]) continue;
            codes[r] = rankOf(codes[r], r, p);
            ++count[codes[r]];
        }
    });
    std::vector<size_t> nullCounts(parts, 0);
    parallelrows::forEachPart(n, parts, [&](size_t from, size_t to, unsigned p) {
        nullCounts[p] = size_t(
            std::count(nulls.begin() + ptrdiff_t(from), nulls.begin() + ptrdiff_t(to), true));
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
        size_t nullAt = nextNull[p];
        for (size_t r = from; r < to; ++r) {
            if (nulls[r])
                rows[nullAt++] = int(r);
            else
                rows[at[codes[r]]++] = int(r);
        }
    });
}

template <class Values, class MakeValues>
bool sortByRanks(const std::vector<bool>& nulls, Qt::SortOrder order, MakeValues makeValues,
                 std::vector<int>* out) {
    const size_t n = nulls.size();
    const unsigned parts = parallelrows::threadsFor(n);
    std::vector<std::unique_ptr<DistinctTable<Values>>> tables(parts);
    std::vector<quint32> codes(n);
    std::atomic<bool> tooMany{false};
    parallelrows::forEachPart(n, parts, [&](size_t from, size_t to, unsigned p) {
        tables[p] = std::make_unique<DistinctTable<Values>>(makeValues());
        DistinctTable<Values>& table = *tables[p];
        // Mostly distinct values gain nothing from a table: a quarter of the rows is the limit.
        const size_t limit = std::max<size_t>(1024, (to - from) / 4);
        if (!table.addRows(
                from, to, [&](size_t r) { return !nulls[r]; }, codes.data(), limit, (to - from) / 4,
                tooMany))
            tooMany = true;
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
                Values::compare(
                    tables[p]->values(), tables[p]->entries()[sorted[p][head[p]]],
                    tables[size_t(least)]->values(),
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
            if (int(p) == least || Values::compare(tables[p]->values(), tables[p]->entries()[index],
                                                   leastTable.values(), leastEntry) == 0) {
                ranks[p][index] = rankCount;
                ++head[p];
            }
        }
        ++rankCount;
    }

    placeByRanks(
        nulls, order, parts, rankCount, codes,
        [&](quint32 code, size_t, unsigned p) { return ranks[p][code]; }, out);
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
    const std::vector<Value>* m_values;
};

// Plain text columns. Each text is cut into windows of consecutive units after the prefix that
// every text of the column shares, and a window is packed into one 64-bit number: each unit
// becomes its rank among the units that occur at the window's positions anywhere in the column
// (0 is the end of the text), which orders like QString::compare and fits many more units than
// 16 bits each would: a window of digits takes fifteen. A key holds two windows, made in row
// order; the keys are radix sorted, and only rows whose keys tie go on to the next two windows,
// read out of order, with a comparison sort for small runs. Equal keys keep row order
// throughout, which is what ties need in both directions.
struct TextKey {
    quint64 high;
    quint64 low;
    quint32 row;
    quint32 length;
};

// Positions whose units are known one by one; those after share one set.
constexpr qsizetype kTrackedUnits = 32;
constexpr size_t kUnits = 65536;
// Positions lie apart by a little more than 64 KB: by exactly that, the same unit at every
// position would fall into the same few cache sets.
constexpr size_t kPositionStride = kUnits + 17 * 64;

// Which units occur at which positions of a column's texts, and the shortest text: a byte per
// unit and position, so that marking one is a single store.
struct UnitSets {
    std::vector<quint8> seen = std::vector<quint8>((kTrackedUnits + 1) * kPositionStride, 0);
    qsizetype shortest = std::numeric_limits<qsizetype>::max();

    const quint8* at(qsizetype position) const {
        return seen.data() + size_t(std::min(position, kTrackedUnits)) * kPositionStride;
    }
    void add(QStringView t) {
        shortest = std::min(shortest, t.size());
        quint8* s = seen.data();
        const char16_t* u = t.utf16();
        const qsizetype tracked = std::min(t.size(), kTrackedUnits);
        for (qsizetype i = 0; i < tracked; ++i) s[size_t(i) * kPositionStride + u[i]] = 1;
        for (qsizetype i = tracked; i < t.size(); ++i)
            s[size_t(kTrackedUnits) * kPositionStride + u[i]] = 1;
    }
    void merge(const UnitSets& other) {
        for (size_t i = 0; i < seen.size(); ++i) seen[i] |= other.seen[i];
        shortest = std::min(shortest, other.shortest);
    }
    // Leading positions where every text has the same unit.
    qsizetype sharedPrefix() const {
        qsizetype p = 0;
        while (p < kTrackedUnits && p < shortest &&
               std::count(at(p), at(p) + kUnits, quint8(1)) == 1)
            ++p;
        return p;
    }
};

// Units [from, from + units) packed `bits` each; code[u] is 1 + u's rank among the units that
// occur there, or kAbsent for a unit the window was not made for.
constexpr quint32 kAbsent = quint32(1) << 31;

struct Window {
    qsizetype from = 0;
    unsigned units = 0, bits = 0;
    std::vector<quint32> code;

    qsizetype end() const { return from + qsizetype(units); }

    // As many positions from `from` on as their units' ranks fit into 64 bits.
    static Window at(const UnitSets& sets, qsizetype from) {
        Window w;
        w.from = from;
        std::vector<quint8> seen(kUnits, 0);
        size_t count = 0;
        for (;;) {
            const quint8* more = sets.at(from + qsizetype(w.units));
            // Eight marks at a time: each byte is 0 or 1, so a word's bytes add up by one
            // multiplication.
            size_t added = 0;
            for (size_t u = 0; u < kUnits; u += 8) {
                quint64 m, s;
                std::memcpy(&m, more + u, 8);
                std::memcpy(&s, seen.data() + u, 8);
                added += size_t(((m & ~s & 0x0101010101010101ull) * 0x0101010101010101ull) >> 56);
            }
            unsigned bits = 1;
            while ((size_t(1) << bits) <= count + added) ++bits;
            if ((w.units + 1) * bits > 64) break;
            for (size_t u = 0; u < kUnits; u += 8) {
                quint64 m, s;
                std::memcpy(&m, more + u, 8);
                std::memcpy(&s, seen.data() + u, 8);
                s |= m;
                std::memcpy(seen.data() + u, &s, 8);
            }
            count += added;
            w.bits = bits;
            ++w.units;
        }
        w.code.assign(kUnits, kAbsent);
        quint32 rank = 0;
        for (size_t u = 0; u < kUnits; ++u)
            if (seen[u]) w.code[u] = ++rank;
        return w;
    }

    // `absent` gathers kAbsent when a unit has no code: the key is then of no use.
    quint64 pack(QStringView t, quint32& absent) const {
        const qsizetype last = std::min(t.size(), end());
        if (last <= from) return 0;
        quint64 key = 0;
        for (qsizetype i = from; i < last; ++i) {
            const quint32 c = code[t[i].unicode()];
            absent |= c;
            key = (key << bits) | c;
        }
        return key << (64 - bits * unsigned(last - from));
    }
};

// The windows of a column one after the other from its shared prefix on. Beyond the tracked
// positions they all use the same units, so one window serves there, moved along.
class Windows {
public:
    explicit Windows(const UnitSets& sets) {
        qsizetype from = sets.sharedPrefix();
        for (qsizetype p = 0; p < from; ++p)
            m_prefix += QChar(char16_t(std::find(sets.at(p), sets.at(p) + kUnits, 1) - sets.at(p)));
        while (from < kTrackedUnits) {
            m_head.push_back(Window::at(sets, from));
            from = m_head.back().end();
        }
        m_tail = Window::at(sets, from);
    }
    // Where window i starts.
    qsizetype from(size_t i) const {
        if (i < m_head.size()) return m_head[i].from;
        return m_tail.from + qsizetype(i - m_head.size()) * qsizetype(m_tail.units);
    }
    quint64 pack(size_t i, QStringView t, quint32& absent) const {
        if (i < m_head.size()) return m_head[i].pack(t, absent);
        // The tail window moved to its place: the text seen from the tail's first position.
        const qsizetype shift = from(i) - m_tail.from;
        return shift < t.size() ? m_tail.pack(t.mid(shift), absent) : 0;
    }
    // Whether a text begins with the units the windows skip.
    bool hasPrefix(QStringView t) const {
        // Inline: asked for every row, and the prefix is mostly a unit or two.
        const qsizetype size = m_prefix.size();
        return t.size() >= size && (size == 0 || std::memcmp(t.utf16(), m_prefix.utf16(),
                                                             size_t(size) * sizeof(char16_t)) == 0);
    }

private:
    QString m_prefix;
    std::vector<Window> m_head;
    Window m_tail;
};

// The NULL rows of a sorted column, in row order: first ascending, last descending, around the
// rows already placed.
void placeNulls(int* rows, const std::vector<bool>& nulls, size_t nullCount, bool ascending) {
    const size_t n = nulls.size();
    size_t next = ascending ? 0 : n - nullCount;
    for (size_t r = 0; next < (ascending ? nullCount : n); ++r) {
        if (nulls[r]) rows[next++] = int(r);
    }
}

// Keys that fit the caches are sorted by stable passes over their digits, least significant
// first, skipping the bits they all share; the fewest go by insertion. Either way equal keys
// keep their order, which is row order.
constexpr size_t kCachedKeys = 32768;

void sortCachedKeys(TextKey* keys, size_t n, TextKey* scratch) {
    if (n < 2) return;
    if (n <= 24) {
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
    // Digits of up to 11 bits from the lowest bit that varies on: fewer passes than bytes, and
    // their counts still fit the nearest cache.
    const unsigned width = n >= 4096 ? 11 : 8;
    TextKey* from = keys;
    TextKey* to = scratch;
    quint32 place[1u << 11];
    for (unsigned word = 0; word < 2; ++word) {
        const bool low = word == 0;
        for (unsigned shift = 0; shift < 64;) {
            if (((varies[word] >> shift) & 1u) == 0) {
                ++shift;
                continue;
            }
            const unsigned bits = std::min(width, 64 - shift);
            const quint64 mask = (quint64(1) << bits) - 1;
            std::fill(place, place + (size_t(1) << bits), 0);
            for (size_t i = 0; i < n; ++i)
                ++place[((low ? from[i].low : from[i].high) >> shift) & mask];
            quint32 next = 0;
            for (size_t v = 0; v < (size_t(1) << bits); ++v) {
                const quint32 c = place[v];
                place[v] = next;
                next += c;
            }
            for (size_t i = 0; i < n; ++i)
                to[place[((low ? from[i].low : from[i].high) >> shift) & mask]++] = from[i];
            std::swap(from, to);
            shift += bits;
        }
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
    if (n == keys.size()) {
        keys.swap(moved);
        return;
    }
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

// Descending keys are stored inverted, so that one ascending comparison serves both orders and
// ties still go by row.
quint64 directed(quint64 key, bool ascending) {
    return ascending ? key : ~key;
}

bool sameKey(const TextKey& a, const TextKey& b) {
    return a.high == b.high && a.low == b.low;
}

// Sorts one thread's runs of tied keys by the next windows of their texts.
class TiedTexts {
public:
    TiedTexts(const TextColumn& texts, const Windows& windows, bool ascending)
        : m_texts(texts), m_windows(windows), m_ascending(ascending) {}

    // The runs within keys[from, to) that tie after `level` keys (two windows each); keys in
    // row order within each run, as the sorts before keep them.
    void settle(std::vector<TextKey>& keys, size_t from, size_t to, size_t level) {
        const qsizetype covered = m_windows.from(2 * level + 2);
        size_t i = from;
        while (i < to) {
            size_t j = i + 1;
            quint32 longest = keys[i].length;
            while (j < to && sameKey(keys[j], keys[i]))
                longest = std::max(longest, keys[j++].length);
            // Equal keys of texts that all end within them are equal texts.
            if (j - i > 1 && qsizetype(longest) > covered) sortRun(keys, i, j, level + 1);
            i = j;
        }
    }

private:
    void sortRun(std::vector<TextKey>& keys, size_t first, size_t last, size_t level) {
        const qsizetype depth = m_windows.from(2 * level);
        if (last - first > kSmallRun && packRun(keys, first, last, level)) {
            sortBuckets(keys, {{first, last, 0}});
            settle(keys, first, last, level);
            return;
        }
        // A few rows, or units the windows lack: compared as texts.
        std::sort(keys.begin() + ptrdiff_t(first), keys.begin() + ptrdiff_t(last),
                  [&](const TextKey& a, const TextKey& b) {
                      const int c =
                          m_texts.at(a.row).mid(depth).compare(m_texts.at(b.row).mid(depth));
                      if (c != 0) return m_ascending ? c < 0 : c > 0;
                      return a.row < b.row;
                  });
    }

    // The run's keys made from its texts' windows of `level`; false if a unit has no code
    // there (the windows came from a sample of the rows).
    bool packRun(std::vector<TextKey>& keys, size_t first, size_t last, size_t level) const {
        constexpr size_t kAhead = 16;  // the texts lie all over the column: asked for ahead
        quint32 absent = 0;
        for (size_t k = first; k < last; ++k) {
            if (k + 2 * kAhead < last) m_texts.prefetchStart(keys[k + 2 * kAhead].row);
            if (k + kAhead < last) m_texts.prefetchText(keys[k + kAhead].row);
            const QStringView t = m_texts.at(keys[k].row);
            keys[k].high = directed(m_windows.pack(2 * level, t, absent), m_ascending);
            keys[k].low = directed(m_windows.pack(2 * level + 1, t, absent), m_ascending);
        }
        return (absent & kAbsent) == 0;
    }

    static constexpr size_t kSmallRun = 16;
    const TextColumn& m_texts;
    const Windows& m_windows;
    const bool m_ascending;
};

std::vector<int> sortPlainTexts(const TextColumn& texts, const std::vector<bool>& nulls,
                                Qt::SortOrder order) {
    const bool ascending = order == Qt::AscendingOrder;
    const size_t n = nulls.size();
    const unsigned parts = parallelrows::threadsFor(n);
    // The units a column has are read from a sample of its rows. A text the sample's windows
    // cannot pack shows while the keys are made; they are then made again from every row's
    // units.
    const auto windowsOf = [&](size_t step) {
        std::vector<UnitSets> sets(parts);
        parallelrows::forEachPart(n, parts, [&](size_t from, size_t to, unsigned p) {
            // Rows apart lie apart in the column: asked for ahead.
            const size_t aheadStart = 16 * step, aheadText = 8 * step;
            for (size_t r = from; r < to; r += step) {
                if (r + aheadStart < to) texts.prefetchStart(r + aheadStart);
                if (r + aheadText < to) texts.prefetchText(r + aheadText);
                if (!nulls[r]) sets[p].add(texts.at(r));
            }
        });
        for (unsigned p = 1; p < parts; ++p) sets[0].merge(sets[p]);
        return std::make_unique<const Windows>(sets[0]);
    };
    constexpr size_t kSampleStep = 16;
    std::unique_ptr<const Windows> windows = windowsOf(kSampleStep);

    // The keys are counted by their first byte and written straight into their place, reading
    // the texts in row order instead of moving every key once more; few places keep the writes
    // within what the processor holds open at once.
    constexpr unsigned kPlaceBits = 8;
    std::vector<Bucket> buckets;
    std::vector<TextKey> keys;
    const auto makeKeys = [&] {
        std::vector<std::vector<quint32>> counts(parts, std::vector<quint32>(1u << kPlaceBits, 0));
        std::atomic<bool> packed{true};
        // Each row's first window, packed once: the second pass reads it back.
        std::vector<quint64> firstWindows(n);
        parallelrows::forEachPart(n, parts, [&](size_t from, size_t to, unsigned p) {
            quint32* c = counts[p].data();
            quint32 absent = 0;
            bool prefixed = true;
            for (size_t r = from; r < to; ++r) {
                if (nulls[r]) continue;
                const QStringView t = texts.at(r);
                prefixed = prefixed && windows->hasPrefix(t);
                firstWindows[r] = directed(windows->pack(0, t, absent), ascending);
                ++c[firstWindows[r] >> (64 - kPlaceBits)];
            }
            if (!prefixed || (absent & kAbsent)) packed = false;
        });
        if (!packed) return false;
        buckets.clear();
        size_t next = 0;
        for (unsigned v = 0; v < (1u << kPlaceBits); ++v) {
            const size_t begin = next;
            for (unsigned p = 0; p < parts; ++p) {
                const quint32 c = counts[p][v];
                counts[p][v] = quint32(next);
                next += c;
            }
            if (next > begin) buckets.push_back({begin, next, kPlaceBits / 16});
        }
        keys.resize(next);
        parallelrows::forEachPart(n, parts, [&](size_t from, size_t to, unsigned p) {
            quint32* place = counts[p].data();
            quint32 absent = 0;
            for (size_t r = from; r < to; ++r) {
                if (nulls[r]) continue;
                const QStringView t = texts.at(r);
                const TextKey k{firstWindows[r], directed(windows->pack(1, t, absent), ascending),
                                quint32(r), quint32(std::min<qsizetype>(t.size(), UINT_MAX))};
                keys[place[k.high >> (64 - kPlaceBits)]++] = k;
            }
            if (absent & kAbsent) packed = false;
        });
        return bool(packed);
    };
    if (!makeKeys()) {
        windows = windowsOf(1);
        makeKeys();
    }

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

    // Runs still tied go on to their texts' next windows, each part of the keys ending between
    // runs.
    std::vector<size_t> bounds{0};
    for (unsigned p = 1; p < parts; ++p) {
        size_t b = std::max(bounds.back(), keys.size() * p / parts);
        while (b > 0 && b < keys.size() && sameKey(keys[b], keys[b - 1])) ++b;
        bounds.push_back(b);
    }
    bounds.push_back(keys.size());
    parallelrows::forEachPart(size_t(parts), parts, [&](size_t p, size_t, unsigned) {
        TiedTexts(texts, *windows, ascending).settle(keys, bounds[p], bounds[p + 1], 0);
    });

    // NULLs first ascending, last descending.
    std::vector<int> rows(n);
    const size_t nullCount = n - keys.size();
    int* const sorted = rows.data() + (ascending ? nullCount : 0);
    parallelrows::forEachPart(keys.size(), parts, [&](size_t from, size_t to, unsigned) {
        for (size_t i = from; i < to; ++i) sorted[i] = int(keys[i].row);
    });
    placeNulls(rows.data(), nulls, nullCount, ascending);
    return rows;
}

// Texts that repeat, such as a customer's name or
// identity on each of their contracts, are ranked like numbers: each distinct text is sorted once,
// and the rows are then counted into their texts' places. The rows are first dealt by their texts'
// hashes into groups small enough that a group's table and distinct texts stay in the processor's
// cache while its rows are read; equal texts fall into the same group, so no text is kept twice and
// no tables are merged.
quint64 textHash(QStringView t) {
    const char16_t* u = t.utf16();
    const size_t size = size_t(t.size());
    quint64 h = quint64(size) * kMix;
    size_t i = 0;
    for (; i + 4 <= size; i += 4) {
        quint64 w;
        std::memcpy(&w, u + i, sizeof w);
        h = (h ^ w) * 0xbf58476d1ce4e5b9ull;
        h ^= h >> 29;
    }
    if (i < size) {
        quint64 w = 0;
        std::memcpy(&w, u + i, (size - i) * sizeof(char16_t));
        h = (h ^ w) * 0x94d049bb133111ebull;
    }
    return mixHash(h);
}

// Whether a column's texts repeat enough for ranking them to pay, from a sample of its rows:
// among s sampled rows of n, texts that come m times each show about s * s / n * (m - 1) / 2
// times again.
bool textsRepeat(const TextColumn& texts, const std::vector<bool>& nulls) {
    const size_t n = nulls.size();
    constexpr size_t kSample = 16384;
    if (n < 8 * kSample) return false;
    const size_t step = n / kSample;
    std::vector<quint64> hashes;
    hashes.reserve(kSample + 1);
    for (size_t r = 0; r < n; r += step) {
        if (r + 16 * step < n) texts.prefetchStart(r + 16 * step);
        if (r + 8 * step < n) texts.prefetchText(r + 8 * step);
        if (!nulls[r]) hashes.push_back(textHash(texts.at(r)));
    }
    std::sort(hashes.begin(), hashes.end());
    size_t again = 0;
    for (size_t i = 1; i < hashes.size(); ++i) again += hashes[i] == hashes[i - 1] ? 1 : 0;
    // Three rows a text or more.
    return double(again) * double(n) >= double(hashes.size()) * double(hashes.size());
}

// One group's rows: the row, where its text lies in the column, and the lower half of its
// text's hash.
struct GroupRow {
    quint32 row;
    quint32 hash;
    quint32 start;
    quint32 size;
};

// The distinct texts of one thread's groups, in the order they were met.
class GroupTexts {
public:
    explicit GroupTexts(const TextColumn& texts) : m_texts(texts) { m_kept.makePlain(); }

    // A group's table starts at the size the last one needed.
    void startGroup() {
        std::fill(m_slots.begin(), m_slots.end(), 0);
        m_groupFirst = m_kept.size();
    }

    // Gives each of the group's rows the index of its text among kept(), counting the rows of
    // each text; false once more than `limit` texts are kept.
    bool addRows(const GroupRow* rows, size_t count, quint32* codes, size_t limit) {
        const size_t groupFirst = m_groupFirst;
        constexpr size_t kAhead = 48;  // the rows' texts lie all over the column
        const char16_t* chars = m_texts.chars();
        for (size_t i = 0; i < count; ++i) {
            if (i + kAhead < count) {
                const GroupRow& ahead = rows[i + kAhead];
                __builtin_prefetch(chars + ahead.start);
                __builtin_prefetch(chars + ahead.start + ahead.size);  // a text across two lines
            }
            const QStringView t(chars + rows[i].start, qsizetype(rows[i].size));
            const quint32 h = rows[i].hash;
            const size_t mask = m_slots.size() - 1;
            size_t at = h & mask;
            quint32 code = 0;
            for (;;) {
                const quint64 slot = m_slots[at];
                if (slot == 0) {
                    if (m_kept.size() >= limit) return false;
                    code = quint32(m_kept.size());
                    m_kept.append(t);
                    m_rowsOf.push_back(1);
                    m_hashOf.push_back(h);
                    m_slots[at] = (quint64(h) << 32) | (quint64(code) + 1);
                    if ((m_kept.size() - groupFirst) * 2 > m_slots.size()) grow(groupFirst);
                    break;
                }
                if (quint32(slot >> 32) == h && m_kept.at(quint32(slot) - 1) == t) {
                    code = quint32(slot) - 1;
                    ++m_rowsOf[code];
                    break;
                }
                at = (at + 1) & mask;
            }
            codes[i] = code;
        }
        return true;
    }

    TextColumn& kept() { return m_kept; }
    const std::vector<quint32>& rowsOf() const { return m_rowsOf; }

private:
    // Twice the slots for the group's texts, which are those kept from `groupFirst` on.
    void grow(size_t groupFirst) {
        m_slots.assign(m_slots.size() * 2, 0);
        const size_t mask = m_slots.size() - 1;
        for (size_t k = groupFirst; k < m_kept.size(); ++k) {
            size_t at = m_hashOf[k] & mask;
            while (m_slots[at] != 0) at = (at + 1) & mask;
            m_slots[at] = (quint64(m_hashOf[k]) << 32) | (quint64(k) + 1);
        }
    }

    const TextColumn& m_texts;
    TextColumn m_kept;
    size_t m_groupFirst = 0;        // the first text kept for the current group
    std::vector<quint32> m_rowsOf;  // rows a kept text has
    std::vector<quint32> m_hashOf;  // a kept text's hash half
    std::vector<quint64> m_slots = std::vector<quint64>(1024, 0);  // hash half, index + 1
};

bool sortRepeatedTexts(const TextColumn& texts, const std::vector<bool>& nulls, Qt::SortOrder order,
                       std::vector<int>* out) {
    if (!textsRepeat(texts, nulls)) return false;
    const size_t n = nulls.size();
    const unsigned parts = parallelrows::threadsFor(n);
    constexpr unsigned kGroupBits = 8;
    constexpr size_t kGroups = size_t(1) << kGroupBits;
    const auto groupOf = [](quint64 hash) { return size_t(hash >> (64 - kGroupBits)); };

    // Each part's rows dealt to the groups in row order.
    std::vector<std::vector<std::vector<GroupRow>>> grouped(parts);
    parallelrows::forEachPart(n, parts, [&](size_t from, size_t to, unsigned p) {
        std::vector<std::vector<GroupRow>>& mine = grouped[p];
        mine.resize(kGroups);
        for (auto& g : mine) g.reserve((to - from) / kGroups * 5 / 4 + 16);
        const char16_t* chars = texts.chars();
        for (size_t r = from; r < to; ++r) {
            if (nulls[r]) continue;
            const QStringView t = texts.at(r);
            const quint64 h = textHash(t);
            mine[groupOf(h)].push_back(
                {quint32(r), quint32(h), quint32(t.utf16() - chars), quint32(t.size())});
        }
    });
    size_t valued = 0;
    for (const auto& mine : grouped)
        for (const auto& g : mine) valued += g.size();

    // Each thread a consecutive range of groups, so that its distinct texts follow the texts of
    // the threads before it; a group's rows come part after part, which is row order.
    std::vector<std::vector<std::vector<quint32>>> codes(
        parts, std::vector<std::vector<quint32>>(kGroups));
    std::vector<std::unique_ptr<GroupTexts>> found(parts);
    std::atomic<bool> tooMany{false};
    // Past half as many texts as rows, sorting the rows themselves is the quicker way.
    const size_t limit = valued / (2 * size_t(parts)) + 1024;
    parallelrows::forEachPart(kGroups, parts, [&](size_t from, size_t to, unsigned q) {
        found[q] = std::make_unique<GroupTexts>(texts);
        GroupTexts& table = *found[q];
        for (size_t g = from; g < to && !tooMany; ++g) {
            table.startGroup();
            for (unsigned p = 0; p < parts && !tooMany; ++p) {
                const std::vector<GroupRow>& rows = grouped[p][g];
                codes[p][g].resize(rows.size());
                if (!table.addRows(rows.data(), rows.size(), codes[p][g].data(), limit))
                    tooMany = true;
            }
        }
    });
    if (tooMany) return false;

    std::vector<quint32> base(parts + 1, 0);
    for (unsigned p = 0; p < parts; ++p) base[p + 1] = base[p] + quint32(found[p]->kept().size());
    const size_t distinctCount = base[parts];
    std::vector<quint32> rowsOf;
    rowsOf.reserve(distinctCount);
    TextColumn distinct = std::move(found[0]->kept());
    for (unsigned p = 0; p < parts; ++p) {
        if (p > 0) distinct.appendRows(std::move(found[p]->kept()));
        rowsOf.insert(rowsOf.end(), found[p]->rowsOf().begin(), found[p]->rowsOf().end());
    }
    found.clear();
    const std::vector<int> byText =
        sortPlainTexts(distinct, std::vector<bool>(distinctCount, false), Qt::AscendingOrder);

    // Where each distinct text's rows begin: texts in order (reversed when descending), NULLs
    // first ascending and last descending.
    const bool ascending = order == Qt::AscendingOrder;
    const size_t nullCount = n - valued;
    std::vector<quint32> next(distinctCount);
    size_t place = ascending ? nullCount : 0;
    for (size_t i = 0; i < distinctCount; ++i) {
        const size_t d = size_t(byText[ascending ? i : distinctCount - 1 - i]);
        next[d] = quint32(place);
        place += rowsOf[d];
    }
    out->resize(n);
    int* rows = out->data();
    parallelrows::forEachPart(kGroups, parts, [&](size_t from, size_t to, unsigned q) {
        const quint32 offset = base[q];
        for (size_t g = from; g < to; ++g) {
            for (unsigned p = 0; p < parts; ++p) {
                const std::vector<GroupRow>& group = grouped[p][g];
                const quint32* code = codes[p][g].data();
                for (size_t i = 0; i < group.size(); ++i)
                    rows[next[offset + code[i]]++] = int(group[i].row);
            }
        }
    });
    placeNulls(rows, nulls, nullCount, ascending);
    return true;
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
            std::vector<int> rows;
            if (sortRepeatedTexts(col.texts, col.nulls, order, &rows)) return rows;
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
