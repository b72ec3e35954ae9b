#!/usr/bin/env bash
# A PostgreSQL server of the tests' own, in a folder of its own, listening on a Unix
# socket in that folder only (no TCP), with trust for local connections:
#   tools/test-server.sh start DIR   make (initdb) and start it; roles for the tests
#   tools/test-server.sh stop DIR    stop it and remove DIR
#   tools/test-server.sh kill DIR    stop it at once, as a crash would (pg_ctl -m immediate)
#   tools/test-server.sh restart DIR start it again after a stop or a kill, data kept
# Run as root, the server runs as the unprivileged user nobody (initdb refuses root).
# Where PostgreSQL is not installed, start says so and writes DIR/absent; the tests then
# skip and say why.
set -euo pipefail
what="${1:?start, stop, kill or restart}"
dir="${2:?the folder of the server}"
bin="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)"

as_server() {
    if [ "$(id -u)" -eq 0 ]; then
        setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"
    else
        "$@"
    fi
}

pg_ctl_in() {
    as_server "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" "$@"
}

start_server() {
    # A socket folder only the server's user may list, a socket only it may reach (root
    # reaches it anyway).
    pg_ctl_in -w -t 60 -o "-c listen_addresses='' -c unix_socket_directories='$dir' \
        -c unix_socket_permissions=0700 -c max_connections=200 -c fsync=on" start >/dev/null
}

case "$what" in
start)
    "$0" stop "$dir" 2>/dev/null || true
    mkdir -p "$dir"
    if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
        echo "PostgreSQL is not installed (no initdb): the server store's tests are skipped." \
            | tee "$dir/absent" >&2
        exit 0
    fi
    [ "$(id -u)" -eq 0 ] && chown nobody:nogroup "$dir"
    chmod 0711 "$dir"
    as_server "$bin/initdb" -D "$dir/data" -U varnel_test -A trust -E UTF8 --locale=C.UTF-8 \
        --no-sync >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
    start_server
    # The office's owner (creates databases of its own, nothing more), the clerks' group
    # and two clerks.
    "$bin/psql" -q -X -v ON_ERROR_STOP=1 -h "$dir" -U varnel_test -d postgres <<'SQL'
CREATE ROLE varnel_owner LOGIN CREATEDB;
CREATE ROLE varnel_clerks NOLOGIN;
CREATE ROLE clerk_ann LOGIN IN ROLE varnel_clerks;
CREATE ROLE clerk_ben LOGIN IN ROLE varnel_clerks;
SQL
    ;;
restart)
    start_server
    ;;
kill)
    pg_ctl_in -m immediate stop >/dev/null
    ;;
stop)
    if [ -n "$bin" ] && [ -f "$dir/data/postmaster.pid" ]; then
        pg_ctl_in -m immediate stop >/dev/null 2>&1 || true
    fi
    rm -rf "$dir"
    ;;
*)
    echo "tools/test-server.sh: start, stop, kill or restart, not $what" >&2
    exit 2
    ;;
esac
