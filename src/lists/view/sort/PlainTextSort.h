#pragma once

#include <Qt>
#include <vector>

#include "lists/storage/ChunkedArray.h"

class TextColumn;

namespace listsort {

// Plain text columns. Each text is cut into windows of consecutive units after the prefix that
// every text of the column shares, and a window is packed into one 64-bit number: each unit
// becomes its rank among the units that occur at the window's positions anywhere in the column
// (0 is the end of the text), which orders like QString::compare and fits many more units than
// 16 bits each would: a window of digits takes fifteen. A key holds two windows, made in row
// order; the keys are radix sorted, and only rows whose keys tie go on to the next two windows,
// read out of order, with a comparison sort for small runs. Equal keys keep row order
// throughout, which is what ties need in both directions.
std::vector<int> sortPlainTexts(const TextColumn& texts, const ChunkedBits& nulls,
                                Qt::SortOrder order);

}  // namespace listsort
