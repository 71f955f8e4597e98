#pragma once

#include <memory>

struct BenchContext;
class ListData;
class ListScreen;
class ScreenOpener;

// load_*, first_rows_*, ui_stall_*: opening the rental list, the same screen over every
// contract and the query screen, against the sqlite3 shell running the same query; with a server,
// the same through QPSQL (*_psql) and psqlODBC (*_odbc) against psql. Switches CurrentDb() for
// the server lines and back to the SQLite file (ctx.db) at the end.
void runLoadBenchmarks(BenchContext& ctx, ScreenOpener& opener);

// The query screen kept open with its rows, for the benchmarks that work on loaded rows.
struct LoadedList {
    ListScreen* screen = nullptr;
    std::shared_ptr<const ListData> data;  // the same rows, to reset the screen between runs
};
LoadedList openQueryScreen(const BenchContext& ctx, ScreenOpener& opener);

// filter_text, filter_number, sort_text, sort_number on the loaded rows, against a plain loop
// over the same values in a std::vector.
void runFilterSortBenchmarks(const BenchContext& ctx, const LoadedList& list);
