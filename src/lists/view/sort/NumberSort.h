#pragma once

#include <Qt>
#include <vector>

#include "lists/storage/ChunkedArray.h"

namespace listsort {

// A number column (integers, date-times as their integers, reals): its values ranked when they
// repeat, else radix sorted by their ordered keys.
std::vector<int> sortNumbers(const ChunkedArray<qint64>& values, const ChunkedBits& nulls,
                             Qt::SortOrder order);
std::vector<int> sortNumbers(const ChunkedArray<double>& values, const ChunkedBits& nulls,
                             Qt::SortOrder order);

}  // namespace listsort
