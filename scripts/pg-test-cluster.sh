#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the server engine's tests.
#   pg-test-cluster.sh start DIR   creates and starts a cluster in DIR (which
#                                  must not exist yet) and prints its URI
#   pg-test-cluster.sh stop DIR    stops it and removes DIR
# The server refuses to run as root, so as root the cluster runs as `nobody`.
# It listens on a socket in DIR and on a free port of 127.0.0.1 only. Socket
# connections are trusted, which is fine for a cluster nobody else can reach
# and that lives only for one test run; TCP connections to 127.0.0.1 ask for a
# password (scram-sha-256), so the tests can meet a server that wants one: the
# role pelloran_pw (password "pelloran-pw", a member of pelloran_test) logs
# in that way.
set -euo pipefail
action=${1:-}
dir=${2:-}
if [ -z "$action" ] || [ -z "$dir" ]; then
  echo "usage: $0 start|stop DIR" >&2
  exit 2
fi
bin=${PG_BIN:-/usr/lib/postgresql/15/bin}
run_as=()
if [ "$(id -u)" = 0 ]; then
  run_as=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi

case "$action" in
start)
  if [ -e "$dir" ]; then
    echo "$dir exists already" >&2
    exit 1
  fi
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  [ "$(id -u)" = 0 ] && chown nobody:nogroup "$dir"
  chmod 700 "$dir"
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  "${run_as[@]}" "$bin/initdb" -D "$dir/data" -U postgres --auth-local=trust --auth-host=scram-sha-256 -E UTF8 \
    --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 || {
    cat "$dir/initdb.log" >&2
    exit 1
  }
  "${run_as[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -s \
    -o "-c listen_addresses=127.0.0.1 -p $port -k $dir -c fsync=off -c max_connections=60" start || {
    cat "$dir/server.log" >&2
    exit 1
  }
  echo "$port" >"$dir/port"
  "${run_as[@]}" "$bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$dir" -p "$port" -U postgres -d postgres \
    -c "CREATE ROLE pelloran_test LOGIN" \
    -c "CREATE DATABASE pelloran_test OWNER pelloran_test" \
    -c "CREATE ROLE pelloran_pw LOGIN PASSWORD 'pelloran-pw' IN ROLE pelloran_test" >/dev/null
  echo "postgresql:///pelloran_test?host=$dir&port=$port&user=pelloran_test"
  ;;
stop)
  [ -d "$dir" ] || exit 0
  if [ -f "$dir/data/postmaster.pid" ]; then
    "${run_as[@]}" "$bin/pg_ctl" -D "$dir/data" -m immediate -w -s stop || true
  fi
  rm -rf "$dir"
  ;;
*)
  echo "usage: $0 start|stop DIR" >&2
  exit 2
  ;;
esac
