#!/usr/bin/env bash
# A private PostgreSQL server for the tests of the server storage:
#   tools/pg-test-server.sh start DIR    initdb into DIR/data, started with its
#                                        Unix socket in DIR and no TCP port
#   tools/pg-test-server.sh stop DIR     stops it and removes DIR
# The tests reach it through DIR (host=DIR, user orb). When no server can be
# started, DIR/SKIP says why, and the tests that need one are skipped with
# that reason. initdb refuses to run as root: as root, the server runs as the
# user orbtest (made by tools/install-deps.sh), or else as postgres.
set -uo pipefail
cmd="${1:-}"
dir="${2:-}"
[ -n "$cmd" ] && [ -n "$dir" ] || { echo "usage: $0 start|stop DIR" >&2; exit 2; }

bindir=""
if command -v pg_config >/dev/null 2>&1; then
  b="$(pg_config --bindir 2>/dev/null)"
  [ -x "$b/initdb" ] && bindir="$b"
fi
if [ -z "$bindir" ]; then
  for b in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
    [ -x "$b/initdb" ] && { bindir="$b"; break; }
  done
fi

as_user=()
if [ "$(id -u)" -eq 0 ]; then
  for u in orbtest postgres; do
    if id "$u" >/dev/null 2>&1; then as_user=(runuser -u "$u" --); break; fi
  done
fi

skip() {
  mkdir -p "$dir"
  echo "$1" > "$dir/SKIP"
  echo "no test server: $1"
  exit 0
}

case "$cmd" in
  start)
    if [ -f "$dir/data/postmaster.pid" ] && [ -n "$bindir" ] && \
       "${as_user[@]}" "$bindir/pg_ctl" -D "$dir/data" status >/dev/null 2>&1; then
      "${as_user[@]}" "$bindir/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1
    fi
    rm -rf "$dir"
    mkdir -p "$dir"
    [ -n "$bindir" ] || skip "initdb not found (pg_config --bindir, /usr/lib/postgresql/*/bin)"
    if [ "$(id -u)" -eq 0 ]; then
      [ ${#as_user[@]} -gt 0 ] || skip "running as root and no user orbtest or postgres to run the server"
      chown "${as_user[2]}" "$dir"
    fi
    if ! "${as_user[@]}" "$bindir/initdb" -D "$dir/data" -U orb --auth=trust -E SQL_ASCII --locale=C \
         --no-sync >"$dir/initdb.log" 2>&1; then
      skip "initdb failed: $(tail -n 3 "$dir/initdb.log" | tr '\n' ' ')"
    fi
    opts="-k $dir -c listen_addresses='' -c max_connections=500 -c fsync=off -c synchronous_commit=off"
    opts="$opts -c full_page_writes=off -c shared_buffers=32MB -c max_locks_per_transaction=256"
    if ! "${as_user[@]}" "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -o "$opts" -w -t 60 start \
         >"$dir/pg_ctl.log" 2>&1; then
      skip "the server did not start: $(tail -n 3 "$dir/server.log" 2>/dev/null | tr '\n' ' ')"
    fi
    echo "test server running in $dir"
    ;;
  stop)
    if [ -n "$bindir" ] && [ -d "$dir/data" ]; then
      "${as_user[@]}" "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1
    fi
    rm -rf "$dir"
    ;;
  *) echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac
exit 0
