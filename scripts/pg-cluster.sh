#!/usr/bin/env bash
# A private PostgreSQL cluster in a folder, for tests and the demo: no system
# service, no TCP port; the server listens only on a Unix socket inside the folder.
#   pg-cluster.sh start ORDNER [--schnell]   creates the cluster when missing, starts it, prints its address
#   pg-cluster.sh stop ORDNER                stops it (fast shutdown; committed data stays)
#   pg-cluster.sh adresse ORDNER [DATENBANK] prints postgresql://orvenpos@/DATENBANK?host=ORDNER
# --schnell: no fsync (tests: a crashed server keeps its commits, only a crashed machine would not).
# The server refuses to run as root: as root it runs as the system user "postgres".
set -euo pipefail
BEFEHL=${1:-}
ORDNER=${2:-}
[ -n "$BEFEHL" ] && [ -n "$ORDNER" ] || { sed -n '2,9p' "$0" >&2; exit 2; }
mkdir -p "$ORDNER"
ORDNER=$(cd "$ORDNER" && pwd)
BIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[ -x "$BIN/initdb" ] || { echo "PostgreSQL-Server fehlt (Paket postgresql)" >&2; exit 1; }

als() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

adresse() { echo "postgresql://orvenpos@/${1:-orvenpos}?host=$ORDNER"; }

case "$BEFEHL" in
  start)
    if [ "$(id -u)" -eq 0 ]; then
      chown postgres: "$ORDNER"
      als test -w "$ORDNER" || { echo "$ORDNER ist für den Benutzer postgres nicht erreichbar" >&2; exit 1; }
    fi
    if [ ! -f "$ORDNER/PG_VERSION" ]; then
      als "$BIN/initdb" -D "$ORDNER" -U orvenpos --auth=trust -E UTF8 --locale=C.UTF-8 >"$ORDNER.initdb.log" 2>&1 ||
        { cat "$ORDNER.initdb.log" >&2; exit 1; }
      {
        echo "listen_addresses = ''"
        echo "unix_socket_directories = '$ORDNER'"
        echo "max_connections = 200"
        [ "${3:-}" = "--schnell" ] && echo "fsync = off" && echo "full_page_writes = off"
      } >>"$ORDNER/postgresql.conf"
    fi
    if ! als "$BIN/pg_ctl" -D "$ORDNER" status >/dev/null 2>&1; then
      als "$BIN/pg_ctl" -D "$ORDNER" -l "$ORDNER/server.log" -w -t 60 start >/dev/null
      # The register's database, created once; tests create their own beside it.
      als "$BIN/psql" -h "$ORDNER" -U orvenpos -d postgres -Atqc "select 1 from pg_database where datname = 'orvenpos'" |
        grep -q 1 || als "$BIN/createdb" -h "$ORDNER" -U orvenpos orvenpos
    fi
    adresse
    ;;
  stop)
    [ -f "$ORDNER/postmaster.pid" ] && als "$BIN/pg_ctl" -D "$ORDNER" -m fast -w stop >/dev/null || true
    ;;
  adresse)
    adresse "${3:-}"
    ;;
  *)
    echo "unbekannter Befehl: $BEFEHL" >&2; exit 2 ;;
esac
