#pragma once

#include <Qt>
#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "lists/view/ParallelRows.h"
#include "lists/view/sort/SortRows.h"

namespace listsort {

// Ranking the distinct values first: each part of the rows looks its cells up in a hash table
// of the values it has met, sorts those few, and the parts' sorted values are merged into
// ranks; the rows are then counted into the places of their ranks in row order, which keeps
// equal cells in row order in both directions. Every row is read once, in row order, and each
// distinct value is compared only with other distinct values. `Values` reads, compares and keeps
// one part's values (see NumberValues in NumberSort.cpp); sortByRanks() fails, and the caller
// sorts otherwise, once a part finds its values mostly distinct.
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
void placeByRanks(const ChunkedBits& nulls, Qt::SortOrder order, unsigned parts, quint32 rankCount,
                  std::vector<quint32>& codes, RankOf rankOf, std::vector<int>* out) {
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
        nullCounts[p] = nulls.count(from, to);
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
bool sortByRanks(const ChunkedBits& nulls, Qt::SortOrder order, MakeValues makeValues,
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

}  // namespace listsort
