#pragma once

struct BenchContext;

// report_*: each report of 统计报表 over the generated shop's last year as the program reads it,
// against the sqlite3 shell running the same statement with the same values; with a server,
// report_*_psql and report_*_odbc the same through QPSQL and psqlODBC against psql.
void runReportBenchmark(const BenchContext& ctx);
