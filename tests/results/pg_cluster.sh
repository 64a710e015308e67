#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the results tests.
#   pg_cluster.sh start DIR   initialises and starts a cluster in DIR; writes
#                             DIR/url (the store's URL) and DIR/pgpass (the
#                             password file libpq reads through PGPASSFILE:
#                             the superuser zelv's line first, then those of
#                             the roles zelv_owner, zelv_station and
#                             zelv_reviewer)
#   pg_cluster.sh stop DIR    stops it and removes DIR
# The server listens on 127.0.0.1 only, on a free port, with password
# (SCRAM) authentication. As root it runs as the postgres user, since the
# server refuses to run as root.
set -euo pipefail

command=${1:?start or stop}
dir=${2:?cluster folder}

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ -z "$bindir" ]; then
  echo "PostgreSQL server binaries not found (apt-get install postgresql)" >&2
  exit 1
fi

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

case "$command" in
start)
  if [ -f "$dir/data/postmaster.pid" ]; then
    as_owner "$bindir/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
  mkdir -p "$dir"
  password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
  printf '%s\n' "$password" >"$dir/password"
  if [ "$(id -u)" -eq 0 ]; then
    chown -R postgres "$dir"
  fi
  as_owner "$bindir/initdb" -D "$dir/data" -U zelv --pwfile="$dir/password" \
    --auth=scram-sha-256 --encoding=UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 ||
    { cat "$dir/initdb.log" >&2; exit 1; }
  rm -f "$dir/password.used"
  # A free port: nothing answers on it.
  port=
  for candidate in $(shuf -i 20000-60000 -n 50); do
    if ! (exec 3<>/dev/tcp/127.0.0.1/"$candidate") 2>/dev/null; then
      port=$candidate
      break
    fi
  done
  [ -n "$port" ] || { echo "no free port found" >&2; exit 1; }
  as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories=$dir" start >/dev/null ||
    { cat "$dir/server.log" >&2; exit 1; }
  printf '127.0.0.1:%s:*:zelv:%s\n' "$port" "$password" >"$dir/pgpass"
  chmod 600 "$dir/pgpass"
  # The roles the stores are used under (zelv-results setup-roles), made
  # here once with passwords, so that each test's database only grants.
  roles_sql=
  for role in zelv_owner zelv_station zelv_reviewer; do
    role_password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
    roles_sql+="CREATE ROLE $role LOGIN PASSWORD '$role_password';"$'\n'
    printf '127.0.0.1:%s:*:%s:%s\n' "$port" "$role" "$role_password" >>"$dir/pgpass"
  done
  printf '%s' "$roles_sql" | PGPASSFILE="$dir/pgpass" "$bindir/psql" -X -q -v ON_ERROR_STOP=1 \
    "postgresql://zelv@127.0.0.1:$port/postgres" >/dev/null ||
    { echo "the roles could not be made" >&2; exit 1; }
  printf 'postgresql://zelv@127.0.0.1:%s/postgres\n' "$port" >"$dir/url"
  echo "PostgreSQL on 127.0.0.1:$port"
  ;;
stop)
  if [ -f "$dir/data/postmaster.pid" ]; then
    as_owner "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null || true
  fi
  rm -rf "$dir"
  ;;
*)
  echo "unknown command $command" >&2
  exit 2
  ;;
esac
