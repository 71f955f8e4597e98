#pragma once

#include <algorithm>
#include <thread>
#include <vector>

#include "lists/storage/ChunkedArray.h"
#include "util/Processors.h"

// Filter and sort over a million loaded rows must answer at once; below that, one thread is
// quicker than starting several. The work only reads shared column storage, so plain threads
// need no locking.
namespace parallelrows {

inline constexpr size_t kMinRowsPerThread = 65536;

inline unsigned threadsFor(size_t n) {
    // Asked once: the affinity of a running program does not change under it.
    static const size_t usable = size_t(usableProcessors());
    return unsigned(
        std::min<size_t>({usable, size_t(16), std::max<size_t>(1, n / kMinRowsPerThread)}));
}

// Runs work(first, last, part) over [0, n) split into `parts` consecutive ranges.
template <class Work>
void forEachPart(size_t n, unsigned parts, Work work) {
    if (parts <= 1) {
        work(size_t(0), n, 0u);
        return;
    }
    std::vector<std::thread> threads;
    threads.reserve(parts - 1);
    for (unsigned p = 1; p < parts; ++p)
        threads.emplace_back([&, p] { work(n * p / parts, n * (p + 1) / parts, p); });
    work(0, n / parts, 0u);
    for (std::thread& t : threads) t.join();
}

// Where the first k elements of merging a and b end in a: the merge takes from a on ties.
template <class T, class Less>
size_t coRank(size_t k, const T* a, size_t na, const T* b, size_t nb, Less& less) {
    size_t lo = k > nb ? k - nb : 0;
    size_t hi = std::min(k, na);
    while (lo < hi) {
        const size_t i = lo + (hi - lo) / 2;
        const size_t j = k - i;
        if (j > 0 && i < na && !less(b[j - 1], a[i]))
            lo = i + 1;
        else
            hi = i;
    }
    return lo;
}

// std::sort in parts, then the sorted runs merged pairwise, each merge itself split over the
// threads. `less` must be a strict weak order.
template <class T, class Less>
void sort(std::vector<T>& v, Less less) {
    const unsigned parts = threadsFor(v.size());
    if (parts <= 1) {
        std::sort(v.begin(), v.end(), less);
        return;
    }
    std::vector<size_t> bounds(parts + 1);
    for (unsigned p = 0; p <= parts; ++p) bounds[p] = v.size() * p / parts;
    forEachPart(v.size(), parts, [&](size_t first, size_t last, unsigned) {
        std::sort(v.begin() + ptrdiff_t(first), v.begin() + ptrdiff_t(last), less);
    });
    std::vector<T> buffer(v.size());
    std::vector<T>* from = &v;
    std::vector<T>* to = &buffer;
    while (bounds.size() > 2) {  // more than one sorted run left
        std::vector<size_t> next{bounds[0]};
        std::vector<std::thread> threads;
        const size_t runs = bounds.size() - 1;
        const size_t piecesPerMerge = std::max<size_t>(1, parts / (runs / 2));
        size_t i = 0;
        for (; i + 2 < bounds.size(); i += 2) {
            const size_t a = bounds[i], m = bounds[i + 1], b = bounds[i + 2];
            for (size_t piece = 0; piece < piecesPerMerge; ++piece) {
                threads.emplace_back([=, &less] {
                    const T* src = from->data();
                    const size_t na = m - a, nb = b - m, total = na + nb;
                    const size_t k0 = total * piece / piecesPerMerge;
                    const size_t k1 = total * (piece + 1) / piecesPerMerge;
                    const size_t i0 = coRank(k0, src + a, na, src + m, nb, less);
                    const size_t i1 = coRank(k1, src + a, na, src + m, nb, less);
                    std::merge(src + a + i0, src + a + i1, src + m + (k0 - i0), src + m + (k1 - i1),
                               to->data() + a + k0, less);
                });
            }
            next.push_back(b);
        }
        if (i + 1 < bounds.size()) {
            const size_t a = bounds[i], b = bounds[i + 1];
            std::copy(from->begin() + ptrdiff_t(a), from->begin() + ptrdiff_t(b),
                      to->begin() + ptrdiff_t(a));
            next.push_back(b);
        }
        for (std::thread& t : threads) t.join();
        std::swap(from, to);
        bounds = std::move(next);
    }
    if (from != &v) v.swap(*from);
}

// A stable sort by `bytes` bytes of a number, the least significant first (digit(v, 0) is
// byte 0 of v's key), split over the threads; a byte that is the same for every element costs
// no pass of its own.
template <class T, class Digit>
void radixSort(std::vector<T>& v, unsigned bytes, Digit digit) {
    const size_t n = v.size();
    if (n < 2) return;
    const unsigned parts = threadsFor(n);
    std::vector<bool> needed(bytes, false);
    {
        std::vector<std::vector<size_t>> counts(parts, std::vector<size_t>(size_t(bytes) * 256));
        forEachPart(n, parts, [&](size_t first, size_t last, unsigned part) {
            size_t* c = counts[part].data();
            for (size_t i = first; i < last; ++i)
                for (unsigned b = 0; b < bytes; ++b) ++c[b * 256 + digit(v[i], b)];
        });
        for (unsigned b = 0; b < bytes; ++b)
            for (unsigned value = 0; value < 256 && !needed[b]; ++value) {
                size_t total = 0;
                for (unsigned part = 0; part < parts; ++part)
                    total += counts[part][b * 256 + value];
                needed[b] = total != 0 && total != n;
            }
    }
    std::vector<T> buffer(n);
    std::vector<T>* from = &v;
    std::vector<T>* to = &buffer;
    std::vector<size_t> counts(size_t(parts) * 256);
    for (unsigned b = 0; b < bytes; ++b) {
        if (!needed[b]) continue;
        const std::vector<T>& src = *from;
        std::vector<T>& dst = *to;
        std::fill(counts.begin(), counts.end(), 0);
        forEachPart(n, parts, [&](size_t first, size_t last, unsigned part) {
            size_t* c = counts.data() + size_t(part) * 256;
            for (size_t i = first; i < last; ++i) ++c[digit(src[i], b)];
        });
        // Where each part's elements of each value go: values in order, parts in order.
        size_t next = 0;
        for (unsigned value = 0; value < 256; ++value)
            for (unsigned part = 0; part < parts; ++part) {
                size_t& c = counts[size_t(part) * 256 + value];
                const size_t count = c;
                c = next;
                next += count;
            }
        forEachPart(n, parts, [&](size_t first, size_t last, unsigned part) {
            size_t* place = counts.data() + size_t(part) * 256;
            for (size_t i = first; i < last; ++i) dst[place[digit(src[i], b)]++] = src[i];
        });
        std::swap(from, to);
    }
    if (from != &v) v.swap(*from);
}

// The parts' rows one after the other.
inline std::vector<int> joined(std::vector<std::vector<int>>& found) {
    if (found.size() == 1) return std::move(found[0]);
    size_t total = 0;
    for (const auto& f : found) total += f.size();
    std::vector<int> rows;
    rows.reserve(total);
    for (const auto& f : found) rows.insert(rows.end(), f.begin(), f.end());
    return rows;
}

// The row numbers in `candidates` (or 0..n-1 when null) for which pass(row) holds, in order.
template <class Pass>
std::vector<int> select(int rowCount, const std::vector<int>* candidates, Pass pass) {
    const size_t n = candidates ? candidates->size() : size_t(rowCount);
    const unsigned parts = threadsFor(n);
    std::vector<std::vector<int>> found(parts);
    forEachPart(n, parts, [&](size_t first, size_t last, unsigned part) {
        std::vector<int>& out = found[part];
        for (size_t i = first; i < last; ++i) {
            const int r = candidates ? (*candidates)[i] : int(i);
            if (pass(size_t(r))) out.push_back(r);
        }
    });
    return joined(found);
}

// The same for a test that reads the column storage a chunk at a time: chunkPass(k) gives the
// test of chunk k's rows by their place in it, so that rows in order find their chunk's arrays
// once a chunk rather than once a row.
template <class ChunkPass>
std::vector<int> selectByChunks(int rowCount, const std::vector<int>* candidates,
                                ChunkPass chunkPass) {
    if (candidates) {
        return select(rowCount, candidates, [&](size_t r) {
            return chunkPass(r >> chunks::kChunkBits)(r & chunks::kRowMask);
        });
    }
    const size_t n = size_t(rowCount);
    const unsigned parts = threadsFor(n);
    std::vector<std::vector<int>> found(parts);
    forEachPart(n, parts, [&](size_t first, size_t last, unsigned part) {
        std::vector<int>& out = found[part];
        for (size_t r = first; r < last;) {
            const size_t k = r >> chunks::kChunkBits;
            const size_t end = std::min(last, (k + 1) << chunks::kChunkBits);
            const auto pass = chunkPass(k);
            for (size_t i = r & chunks::kRowMask; r < end; ++r, ++i)
                if (pass(i)) out.push_back(int(r));
        }
    });
    return joined(found);
}

}  // namespace parallelrows
