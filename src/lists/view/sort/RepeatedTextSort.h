#pragma once

#include <Qt>
#include <vector>

#include "lists/storage/ChunkedArray.h"

class TextColumn;

namespace listsort {

// Texts that repeat, such as a customer's name or
// identity on each of their contracts, are ranked like numbers: each distinct text is sorted once,
// and the rows are then counted into their texts' places. The rows are first dealt by their texts'
// hashes into groups small enough that a group's table and distinct texts stay in the processor's
// cache while its rows are read; equal texts fall into the same group, so no text is kept twice and
// no tables are merged.
// False, and nothing sorted, when a sample of the column shows its texts do not repeat enough.
bool sortRepeatedTexts(const TextColumn& texts, const ChunkedBits& nulls, Qt::SortOrder order,
                       std::vector<int>* out);

}  // namespace listsort
