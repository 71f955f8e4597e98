#pragma once

#include <QtGlobal>
#include <cstring>
#include <vector>

#include "lists/storage/ChunkedArray.h"

// What the sorts of a column share.
namespace listsort {

// Numbers as unsigned keys that order like them, inverted when descending: a stable radix sort
// of the rows in row order then keeps equal cells in row order either way.
inline quint64 orderedKey(qint64 v) {
    return quint64(v) ^ (quint64(1) << 63);
}

inline quint64 orderedKey(double v) {
    if (v == 0) v = 0;  // -0.0 equals 0.0
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    return (bits & (quint64(1) << 63)) ? ~bits : bits | (quint64(1) << 63);
}

inline constexpr quint64 kMix = 0x9e3779b97f4a7c15ull;

inline quint64 mixHash(quint64 h) {
    h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ull;
    h = (h ^ (h >> 27)) * 0x94d049bb133111ebull;
    return h ^ (h >> 31);
}

// The NULL rows of a sorted column, in row order: first ascending, last descending, around the
// rows already placed.
inline void placeNulls(int* rows, const ChunkedBits& nulls, size_t nullCount, bool ascending) {
    const size_t n = nulls.size();
    size_t next = ascending ? 0 : n - nullCount;
    for (size_t r = 0; next < (ascending ? nullCount : n); ++r) {
        if (nulls[r]) rows[next++] = int(r);
    }
}

}  // namespace listsort
