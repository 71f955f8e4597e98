#pragma once

#include <Qt>
#include <vector>

namespace listsort {

// A number column (integers, date-times as their integers, reals): its values ranked when they
// repeat, else radix sorted by their ordered keys.
std::vector<int> sortNumbers(const std::vector<qint64>& values, const std::vector<bool>& nulls,
                             Qt::SortOrder order);
std::vector<int> sortNumbers(const std::vector<double>& values, const std::vector<bool>& nulls,
                             Qt::SortOrder order);

}  // namespace listsort
