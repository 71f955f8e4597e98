#pragma once

#include <QString>
#include <functional>

#include "util/Result.h"

class TableSnapshot;

// The most records one worksheet holds: the format's 1,048,576 rows less the header row.
inline constexpr int kMaxRecordsPerSheet = 1048575;

// Writes `rows` to a new .xlsx file at `path`, streaming in libxlsxwriter's constant-memory mode.
// Row 1 of a sheet holds the field names, then one row per record in the snapshot's order;
// records beyond a sheet's capacity continue on a further sheet under its own header row.
// Numbers are stored as numbers, text as text, NULL as an empty cell, date-times as the text
// "yyyy-MM-dd HH:mm:ss" (a date alone gets 00:00:00). No widgets: runs on any thread.
// `progress` (may be empty) is called every few thousand records; returning false cancels.
// The file is written under a temporary name beside `path` and renamed at the end, so a
// cancelled or failed export leaves nothing and an existing file is never replaced; the failure
// says why. Fewer `recordsPerSheet` show the overflow onto further sheets without a million rows.
Result<> writeXlsx(const TableSnapshot& rows, const QString& path,
                   const std::function<bool(int done, int total)>& progress,
                   int recordsPerSheet = kMaxRecordsPerSheet);
