#!/usr/bin/env bash
# A throw-away PostgreSQL cluster on 127.0.0.1 for the tests and the benchmarks:
#   scripts/pg-cluster.sh start STATE_FILE   start one, write how to reach it into STATE_FILE
#   scripts/pg-cluster.sh stop STATE_FILE    stop the cluster STATE_FILE names and remove it
#
# STATE_FILE holds KEY=VALUE lines (CARRENTAL_TEST_PGHOST, _PGPORT, _PGUSER, _PGDATABASE,
# _ODBC_DRIVER, _PG_PASSWORD_ROLE, and the cluster's directory). Installs nothing.
set -euo pipefail

pg_version=15
pg_bin="/usr/lib/postgresql/${pg_version}/bin"
odbc_driver="PostgreSQL Unicode"
pg_user=carrental_test
password_role=carrental_password_login

fail() {
    echo "pg-cluster: $*" >&2
    exit 1
}

[ $# -eq 2 ] || fail "usage: $0 start|stop STATE_FILE"
action=$1
state=$2

# PostgreSQL refuses to run as root: as root the cluster belongs to the postgres user.
as_owner() {
    if [ "$(id -u)" -eq 0 ]; then
        (cd "$pg_dir" && runuser -u postgres -- "$@")
    else
        (cd "$pg_dir" && "$@")
    fi
}

stop_cluster() {
    [ -f "$state" ] || return 0
    pg_dir=$(sed -n 's/^CARRENTAL_PG_DIR=//p' "$state")
    if [ -n "$pg_dir" ] && [ -d "$pg_dir" ]; then
        as_owner "$pg_bin/pg_ctl" stop -D "$pg_dir/data" -m immediate -s >/dev/null 2>&1 || true
        rm -rf "$pg_dir"
    fi
    rm -f "$state"
}

case "$action" in
    stop)
        stop_cluster
        exit 0
        ;;
    start) ;;
    *) fail "usage: $0 start|stop STATE_FILE" ;;
esac

[ -x "$pg_bin/initdb" ] || fail "PostgreSQL ${pg_version} is not installed ($pg_bin/initdb missing); run ./do test"
odbcinst -q -d -n "$odbc_driver" >/dev/null 2>&1 ||
    fail "ODBC driver \"$odbc_driver\" is not registered (package odbc-postgresql); run ./do test"

stop_cluster  # a cluster left behind by an interrupted run

# As root the directory must be reachable for the postgres user: /tmp, whatever TMPDIR says.
if [ "$(id -u)" -eq 0 ]; then tmp_base=/tmp; else tmp_base="${TMPDIR:-/tmp}"; fi
pg_dir="$(mktemp -d "$tmp_base/carrental-pg.XXXXXX")"
started=0
on_exit() {
    local rc=$?
    if [ "$rc" -ne 0 ]; then
        [ "$started" -eq 1 ] && as_owner "$pg_bin/pg_ctl" stop -D "$pg_dir/data" -m immediate -s >/dev/null 2>&1
        rm -rf "$pg_dir"
    fi
    exit "$rc"
}
trap on_exit EXIT
if [ "$(id -u)" -eq 0 ]; then chown postgres: "$pg_dir"; fi
chmod 700 "$pg_dir"

as_owner "$pg_bin/initdb" -D "$pg_dir/data" -U "$pg_user" -A trust -E UTF8 --no-locale \
    >"$pg_dir/initdb.log" 2>&1 || { cat "$pg_dir/initdb.log" >&2; fail "initdb failed"; }

# Durability is worthless for a cluster that is thrown away; speed is not. The server runs in a
# time zone no desk uses, so a date-time that drifts with time zones shows up in the tests.
cat >>"$pg_dir/data/postgresql.conf" <<CONF
listen_addresses = '127.0.0.1'
unix_socket_directories = '$pg_dir'
fsync = off
synchronous_commit = off
full_page_writes = off
max_connections = 300
timezone = 'Pacific/Chatham'
log_min_messages = warning
CONF

# Everyone logs in without a password, except members of one role: the login tests create their
# users in it to prove that a password with ";" or "}" reaches the server intact.
sed -i "1i host all +$password_role 127.0.0.1/32 scram-sha-256" "$pg_dir/data/pg_hba.conf"

port_in_use() { (: </dev/tcp/127.0.0.1/"$1") 2>/dev/null; }

pg_port=""
for port in $(seq 55432 55531); do
    port_in_use "$port" && continue
    if as_owner "$pg_bin/pg_ctl" start -D "$pg_dir/data" -w -t 60 -s -l "$pg_dir/server.log" \
        -o "-p $port" >/dev/null 2>&1; then
        pg_port=$port
        started=1
        break
    fi
    # Another run may have taken the port between the check and the start: try the next one.
    grep -q "could not bind\|Address already in use" "$pg_dir/server.log" 2>/dev/null ||
        { cat "$pg_dir/server.log" >&2; fail "the PostgreSQL server did not start"; }
done
[ -n "$pg_port" ] || fail "no free port for the PostgreSQL server in 55432-55531"

"$pg_bin/psql" -X -q -h 127.0.0.1 -p "$pg_port" -U "$pg_user" -d postgres \
    -c "CREATE ROLE $password_role NOLOGIN" || fail "cannot prepare the PostgreSQL server"

mkdir -p "$(dirname "$state")"
cat >"$state.new" <<STATE
CARRENTAL_PG_DIR=$pg_dir
CARRENTAL_TEST_PGHOST=127.0.0.1
CARRENTAL_TEST_PGPORT=$pg_port
CARRENTAL_TEST_PGUSER=$pg_user
CARRENTAL_TEST_PGDATABASE=postgres
CARRENTAL_TEST_ODBC_DRIVER=$odbc_driver
CARRENTAL_TEST_PG_PASSWORD_ROLE=$password_role
STATE
mv "$state.new" "$state"
echo "pg-cluster: PostgreSQL ${pg_version} on 127.0.0.1:${pg_port} (data in $pg_dir)"
