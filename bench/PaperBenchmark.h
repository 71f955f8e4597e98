#pragma once

struct BenchContext;

// paper_at_bounds: a contract with every printed text at the most a paper carries, laid out and
// written as "另存为PDF" writes it, against the same contract with its usual texts.
void runPaperBenchmark(const BenchContext& ctx);
