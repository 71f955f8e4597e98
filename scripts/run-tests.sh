#!/usr/bin/env bash
# Runs every test of an already built tree and prints one summary:
#   scripts/run-tests.sh BUILD_DIR [extra ctest arguments, e.g. -R data_]
#
# Installs nothing (./do test does). The database tests run on SQLite, on PostgreSQL (QPSQL) and
# on PostgreSQL through ODBC; ctest itself starts a throw-away PostgreSQL cluster for them
# (scripts/pg-cluster.sh, as a test fixture) and stops it again, so a plain `ctest` in the build
# directory runs the same suite.
set -euo pipefail

build_dir="${1:-build}"
shift || true
[ -f "$build_dir/CMakeCache.txt" ] || { echo "run-tests: $build_dir is not a configured build directory" >&2; exit 1; }
build_dir="$(cd "$build_dir" && pwd)"

log="$(mktemp "${TMPDIR:-/tmp}/carrental-ctest.XXXXXX")"
trap 'rm -f "$log"' EXIT
set +e
ctest --test-dir "$build_dir" --output-on-failure -j"$(nproc)" "$@" 2>&1 | tee "$log"
rc=${PIPESTATUS[0]}
set -e

# One summary: the totals and the count per backend.
summary="$(grep -E '^[0-9]+% tests passed' "$log" | tail -1 || true)"
echo
echo "==== Test summary (backends: sqlite, psql, odbc) ===="
for b in sqlite psql odbc; do
    passed=$(grep -cE "Test +#[0-9]+: [^ ]+@$b .*Passed" "$log" || true)
    failed=$(grep -E "Test +#[0-9]+: [^ ]+@$b " "$log" | grep -cvE 'Passed' || true)
    echo "  $b: $passed passed, $failed failed"
done
others_passed=$(grep -E "Test +#[0-9]+: " "$log" | grep -vE ': [^ ]+@[a-z]+ ' | grep -c 'Passed' || true)
others_failed=$(grep -E "Test +#[0-9]+: " "$log" | grep -vE ': [^ ]+@[a-z]+ ' | grep -cv 'Passed' || true)
echo "  without database: $others_passed passed, $others_failed failed"
echo "  ${summary:-ctest produced no result}"
# The load, crash, bad-input and booking tests print their figures; passing tests' output is in the log.
figures="$(grep -hoE '(concurrency|crash|bad input|bookings) on [a-z]+: .*' \
    "$build_dir/Testing/Temporary/LastTest"*.log 2>/dev/null | sort -u || true)"
if [ -n "$figures" ]; then
    echo "  figures:"
    echo "$figures" | sed 's/^/    /'
fi
if [ "$rc" -ne 0 ]; then
    echo "==== FAILED ===="
else
    echo "==== ALL PASSED ===="
fi
exit "$rc"
