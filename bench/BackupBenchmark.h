#pragma once

struct BenchContext;

// backup_db: the program's backup of the database under test (online copy and integrity check),
// against a plain file copy of the same file, which is what the copy alone costs the disk.
void runBackupBenchmark(const BenchContext& ctx);
