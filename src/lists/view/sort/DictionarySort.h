#pragma once

#include <Qt>
#include <vector>

#include "lists/storage/ChunkedArray.h"

class TextColumn;

namespace listsort {

// A dictionary column: its few distinct values are ordered once, then the rows are counted
// into the places of their value's rank, which keeps equal cells in row order.
std::vector<int> sortDictionary(const TextColumn& texts, const ChunkedBits& nulls,
                                Qt::SortOrder order);

}  // namespace listsort
