#!/usr/bin/env bash
# Runs the benchmarks of an already built tree: scripts/run-bench.sh BUILD_DIR [carrental_bench options]
# The SQLite database (1,000,000 contracts unless told otherwise) is generated once into
# BUILD_DIR/bench-data and reused. The same data also goes into a throw-away PostgreSQL cluster
# (scripts/pg-cluster.sh, as for the tests) for the QPSQL and ODBC lines; --no-server leaves
# it out, --psql-server HOST:PORT measures a server of your own instead. See bench/README.md.
set -euo pipefail
build_dir="${1:-build}"
shift || true
cd "$(dirname "$0")/.."
bench="$build_dir/bench/carrental_bench"
if [ ! -x "$bench" ]; then
    echo "run-bench.sh: $bench is missing (configure with -DCARRENTAL_BENCH=ON and build)" >&2
    exit 1
fi
data_dir="$build_dir/bench-data"
mkdir -p "$data_dir"
chmod 700 "$data_dir"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    export XDG_RUNTIME_DIR="$data_dir/run"
    mkdir -p "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
fi

args=()
server=1
cores=""
previous=""
for a in "$@"; do
    [ "$previous" = "--cores" ] && cores="$a"
    previous="$a"
    case "$a" in
        --no-server) server=0 ;;
        --psql-server | --psql-server=*) server=0; args+=("$a") ;;
        *) args+=("$a") ;;
    esac
done

if [ "$server" -eq 1 ]; then
    state="$data_dir/pg-cluster-$$.env"  # one per run: two runs may share the data
    # On N cores the server shares the bench's N processors, as on a machine that small.
    pin=()
    if [ -n "$cores" ]; then
        cpus=$(python3 -c 'import os,sys; print(",".join(map(str, sorted(os.sched_getaffinity(0))[:int(sys.argv[1])])))' "$cores")
        pin=(taskset -c "$cpus")
    fi
    ${pin[@]+"${pin[@]}"} scripts/pg-cluster.sh start "$state" >&2
    trap 'scripts/pg-cluster.sh stop "$state"' EXIT
    host=$(sed -n 's/^CARRENTAL_TEST_PGHOST=//p' "$state")
    port=$(sed -n 's/^CARRENTAL_TEST_PGPORT=//p' "$state")
    user=$(sed -n 's/^CARRENTAL_TEST_PGUSER=//p' "$state")
    driver=$(sed -n 's/^CARRENTAL_TEST_ODBC_DRIVER=//p' "$state")
    args+=(--psql-server "$host:$port" --psql-user "$user" --odbc-driver "$driver"
           --psql "/usr/lib/postgresql/15/bin/psql")
fi
"$bench" --work "$data_dir" ${args[@]+"${args[@]}"}
