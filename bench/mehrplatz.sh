#!/usr/bin/env bash
# Completion throughput of 1, 2 and 4 registers on one main database: a SQLite
# file in a shared folder against a private PostgreSQL cluster. Each register
# is the test program that completes sales of 10 positions (build/testbin/verkaufslast).
#   bash bench/mehrplatz.sh [VERKAEUFE_JE_KASSE]
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=${BUILD_DIR:-build}/testbin/verkaufslast
[ -x "$BIN" ] || { echo "erst bauen: cmake --build build --target verkaufslast" >&2; exit 1; }
N=${1:-200}
ARBEIT=$(mktemp -d)
chmod 755 "$ARBEIT"
trap 'bash scripts/pg-cluster.sh stop "$ARBEIT/pg" >/dev/null 2>&1; rm -rf "$ARBEIT"' EXIT
bash scripts/pg-cluster.sh start "$ARBEIT/pg" >/dev/null
export QT_QPA_PLATFORM=offscreen

lauf() { # ZIEL KASSEN
  local ziel=$1 kassen=$2 start ende
  rm -rf "$ARBEIT/laden" && mkdir -p "$ARBEIT/laden/netz"
  if [ "$ziel" = postgresql ]; then
    psql -q -h "$ARBEIT/pg" -U orvenpos -d postgres -c "drop database if exists lauf" -c "create database lauf" >/dev/null
    export ORVENPOS_DATENBANK="postgresql://orvenpos@/lauf?host=$ARBEIT/pg"
  else
    unset ORVENPOS_DATENBANK
  fi
  # The articles the program rings up; one completion opens the database first.
  mkdir -p "$ARBEIT/laden/k0"
  "$BIN" "$ARBEIT/laden/netz" "$ARBEIT/laden/k0" "$ARBEIT/laden/k0/k.ini" 0 10 9 >/dev/null
  local ort=${ORVENPOS_DATENBANK:-$ARBEIT/laden/netz/ZumoVarelo.db}
  for a in L0 L1 L2; do
    if [ "$ziel" = postgresql ]; then psql -q "$ort" -c "insert into Artikelstamm (Artikel, Name_AR, MWST) values ('$a', '$a', 1)"
    else sqlite3 "$ort" "insert into Artikelstamm (Artikel, Name_AR, MWST) values ('$a', '$a', 1)"; fi
  done
  start=$(date +%s.%N)
  for k in $(seq "$kassen"); do
    mkdir -p "$ARBEIT/laden/k$k"
    ORVENPOS_HOME="$ARBEIT/laden/k$k" "$BIN" "$ARBEIT/laden/netz" "$ARBEIT/laden/k$k" "$ARBEIT/laden/k$k/k.ini" "$N" 10 "$k" >/dev/null &
  done
  wait
  ende=$(date +%s.%N)
  awk -v z="$ziel" -v k="$kassen" -v n="$N" -v s="$start" -v e="$ende" \
    'BEGIN { d = e - s; printf "%-10s %2d Kassen  %5d Verkäufe  %6.1f s  %7.1f Verkäufe/s  %6.2f ms je Verkauf und Kasse\n", z, k, k*n, d, k*n/d, d*1000/n }'
}

for ziel in sqlite postgresql; do
  for kassen in 1 2 4; do lauf "$ziel" "$kassen"; done
done
