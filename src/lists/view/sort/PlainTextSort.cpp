#include "lists/view/sort/PlainTextSort.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>
#include <utility>

#include "lists/storage/TextColumn.h"
#include "lists/view/ParallelRows.h"
#include "lists/view/sort/SortRows.h"

namespace listsort {

namespace {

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

}  // namespace

std::vector<int> sortPlainTexts(const TextColumn& texts, const ChunkedBits& nulls,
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

}  // namespace listsort
