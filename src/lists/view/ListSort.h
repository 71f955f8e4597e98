#pragma once

#include <Qt>
#include <vector>

class ListData;

// Every row of the list ordered by one column. NULLs come first when ascending and last when
// descending; rows with equal cells keep the order the query returned them in, so a sort replaces
// the previous one instead of refining it. Text is ordered by character code, which keeps a
// million rows fast and gives the same order on every machine.
std::vector<int> sortedRows(const ListData& data, int column, Qt::SortOrder order);
