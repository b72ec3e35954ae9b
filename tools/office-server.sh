#!/usr/bin/env bash
# An office's server on one machine, for trying Varnel's server mode: a PostgreSQL
# cluster in a folder of its own, the office's owner role and database, the clerks'
# group role, and clerks. docs/office.md says how a real office sets one up.
#   tools/office-server.sh start DIR          make and start it (a Unix socket in DIR, and
#                                             TCP on localhost:PORT when PORT is set)
#   tools/office-server.sh add-clerk DIR NAME a clerk's login role, a member of varnel_clerks
#   tools/office-server.sh stop DIR           stop it (the files stay in DIR)
#   tools/office-server.sh conninfo DIR [ROLE]  what to give vrn21 --server
# The owner (varnel_owner) lays out the files the first time Varnel connects with it:
#   vrn21 --server "$(tools/office-server.sh conninfo DIR)"
set -euo pipefail
what="${1:?start, add-clerk, stop or conninfo}"
dir="${2:?the folder of the server}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
bin="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)"
[ -n "$bin" ] || { echo "PostgreSQL is not installed (tools/install-deps.sh installs it)." >&2; exit 1; }
dir="$(mkdir -p "$dir" && cd "$dir" && pwd)"

as_server() {
    if [ "$(id -u)" -eq 0 ]; then setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"; else "$@"; fi
}
admin() {
    "$bin/psql" -q -X -v ON_ERROR_STOP=1 -h "$dir" -U postgres -d postgres "$@"
}

case "$what" in
start)
    if [ ! -d "$dir/data" ]; then
        [ "$(id -u)" -eq 0 ] && chown nobody:nogroup "$dir"
        chmod 0711 "$dir"
        # Local connections by the role of the same name as the system user, or with a
        # password (scram-sha-256) for every other role; TCP with a password only.
        as_server "$bin/initdb" -D "$dir/data" -U postgres -E UTF8 --locale=C.UTF-8 \
            --auth-local=trust --auth-host=scram-sha-256 >"$dir/initdb.log"
    fi
    listen="''"
    [ -n "${PORT:-}" ] && listen="'localhost' -c port=$PORT"
    as_server "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
        -o "-c listen_addresses=$listen -c unix_socket_directories='$dir'" start >/dev/null
    admin <<'SQL'
SELECT 'CREATE ROLE varnel_owner LOGIN' WHERE NOT EXISTS
    (SELECT 1 FROM pg_roles WHERE rolname = 'varnel_owner') \gexec
SELECT 'CREATE ROLE varnel_clerks NOLOGIN' WHERE NOT EXISTS
    (SELECT 1 FROM pg_roles WHERE rolname = 'varnel_clerks') \gexec
SELECT 'CREATE DATABASE varnel OWNER varnel_owner' WHERE NOT EXISTS
    (SELECT 1 FROM pg_database WHERE datname = 'varnel') \gexec
REVOKE ALL ON DATABASE varnel FROM PUBLIC;
GRANT CONNECT ON DATABASE varnel TO varnel_owner, varnel_clerks;
SQL
    echo "Started. The owner connects with: $("$0" conninfo "$dir")"
    ;;
add-clerk)
    name="${3:?the role name of the clerk}"
    admin -v name="$name" <<'SQL'
SELECT format('CREATE ROLE %I LOGIN IN ROLE varnel_clerks', :'name') WHERE NOT EXISTS
    (SELECT 1 FROM pg_roles WHERE rolname = :'name') \gexec
SQL
    echo "Clerk $name added; set a password with: psql -h $dir -U postgres -c '\\password $name'"
    echo "The clerk connects with: $("$0" conninfo "$dir" "$name")"
    ;;
stop)
    as_server "$bin/pg_ctl" -D "$dir/data" -m fast stop >/dev/null
    ;;
conninfo)
    echo "host=$dir dbname=varnel user=${3:-varnel_owner}"
    ;;
*)
    echo "tools/office-server.sh: start, add-clerk, stop or conninfo, not $what" >&2
    exit 2
    ;;
esac
