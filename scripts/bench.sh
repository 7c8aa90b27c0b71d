#!/usr/bin/env bash
# Builds the benchmarks, makes the large synthetic shop once, and runs every benchmark.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
BUILD_DIR=${BUILD_DIR:-build-bench}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVENPOS_TESTS=OFF -DORVENPOS_BENCH=ON >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"
export ORVENPOS_GROSSER_LADEN=${ORVENPOS_GROSSER_LADEN:-$BUILD_DIR/grosser_laden.db}
if [ ! -f "$ORVENPOS_GROSSER_LADEN" ]; then
  "$BUILD_DIR/bin/orvenpos-generator" "$ORVENPOS_GROSSER_LADEN"
fi
# The same shop on a private PostgreSQL server (fsync on), loaded once: the
# benchmarks of the server path run on copies the server makes of it.
if [ -z "${ORVENPOS_BENCH_PG:-}" ] && ls -d /usr/lib/postgresql/*/bin >/dev/null 2>&1; then
  PG_ORDNER="$BUILD_DIR/pg"
  bash scripts/pg-cluster.sh start "$PG_ORDNER" >/dev/null
  PG_ORDNER=$(cd "$PG_ORDNER" && pwd)
  ADRESSE=$(bash scripts/pg-cluster.sh adresse "$PG_ORDNER" grosser_laden)
  sql() { psql -h "$PG_ORDNER" -U orvenpos -Atq "$@"; }
  if ! sql -d grosser_laden -c "select 1 from barverkaeufe limit 1" 2>/dev/null | grep -q 1; then
    echo "== großer Laden nach PostgreSQL (einmalig)"
    sql -d postgres -c "drop database if exists grosser_laden"
    sql -d postgres -c "create database grosser_laden"
    "$BUILD_DIR/bin/orvenpos-export" umzug --nach "$ADRESSE" --von "$ORVENPOS_GROSSER_LADEN"
    sql -d grosser_laden -c "vacuum analyze"
  fi
  export ORVENPOS_BENCH_PG="$ADRESSE"
fi
export QT_QPA_PLATFORM=offscreen
for b in "$BUILD_DIR"/bin/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_counters_tabular=true "$@"
done
