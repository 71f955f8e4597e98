#pragma once

struct BenchContext;

// dashboard: the home screen's statements as the program sends them, against the sqlite3 shell
// running the same statements with the same values. dashboard_shown: the home screen reading
// and showing its figures, lists and chart, against the same shell run.
void runDashboardBenchmark(const BenchContext& ctx);
