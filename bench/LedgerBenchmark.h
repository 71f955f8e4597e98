#pragma once

struct BenchContext;

// A violation's rental looked up and a day's close (日结) read, on SQLite and on the server.
void runLedgerBenchmark(const BenchContext& ctx);
