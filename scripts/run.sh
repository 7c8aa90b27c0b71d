#!/usr/bin/env bash
# Builds the register and starts it on the demo shop.
#   --at   the Austrian mode (RKSV) on a software signature card in the data folder,
#          the start receipt issued
#   --de   the German mode (TSE-KassenSichV) on our TSE device: a device folder "TSE" in the data folder
#   --pg   the main database on a private PostgreSQL cluster in the data folder ("PostgreSQL"), started
#          here and stopped when the register closes; no system service, no TCP port
# On a desktop the window opens there; without a display the register runs on a
# virtual screen that a VNC viewer reaches on 127.0.0.1 only.
set -euo pipefail
cd "$(dirname "$0")/.."
OESTERREICH=0
POSTGRES=0
# Four weeks of sales, each day closed: closings, journal and chart have something to show.
DEMO=(--verkaeufe 1120 --tage 28)
for arg in "$@"; do
  case "$arg" in
    --at) OESTERREICH=1 ;;
    --pg) POSTGRES=1 ;;
    --de) DEMO+=(--de) ;;
    *) echo "unbekannte Option: $arg" >&2; exit 2 ;;
  esac
done
bash scripts/deps.sh run
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Only the register and the programs it talks to; the tests are built by test.sh.
cmake --build "$BUILD_DIR" -j"$(nproc)" --target orvenpos orvenpos-demodaten ATrustRegistrierkasseExe qrcode png2bmpcmd WormAPI
BIN="$BUILD_DIR/bin"

DATEN=${ORVENPOS_HOME:-${XDG_DATA_HOME:-$HOME/.local/share}/orvenpos}
if [ "$POSTGRES" = 1 ]; then
  CLUSTER="$DATEN/PostgreSQL"
  mkdir -p "$DATEN"
  # As root the server runs as "postgres", which may not reach a folder under /root.
  if [ "$(id -u)" -eq 0 ] && ! runuser -u postgres -- test -x "$DATEN"; then
    CLUSTER="${TMPDIR:-/tmp}/orvenpos-postgresql"
    echo "Datenordner für den Benutzer postgres nicht erreichbar: Cluster in $CLUSTER"
  fi
  export ORVENPOS_DATENBANK
  ORVENPOS_DATENBANK=$(bash scripts/pg-cluster.sh start "$CLUSTER")
  trap 'bash scripts/pg-cluster.sh stop "$CLUSTER"' EXIT
  echo "Hauptdatenbank: $ORVENPOS_DATENBANK"
fi

if [ "$OESTERREICH" = 1 ]; then
  # The card program finds its card in the data folder, as the register does.
  KARTE=${ORVENPOS_SIGNATURKARTE:-$DATEN/Signaturkarte}
  [ -f "$KARTE/karte.key" ] || "$BIN/ATrustRegistrierkasseExe" --card_init
  DEMO+=(--at)
fi
"$BIN/orvenpos-demodaten" "${DEMO[@]}"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  "$BIN/orvenpos"
  exit
fi

PORT=${ORVENPOS_VNC_PORT:-5900}
ANZEIGE=:${ORVENPOS_ANZEIGE:-77}
Xvfb "$ANZEIGE" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
XVFB=$!
trap 'kill $XVFB ${VNC:-} 2>/dev/null || true; [ -z "${CLUSTER:-}" ] || bash scripts/pg-cluster.sh stop "$CLUSTER"' EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${ANZEIGE#:}" ] && break; sleep 0.1; done
x11vnc -display "$ANZEIGE" -localhost -rfbport "$PORT" -forever -shared -nopw -quiet >/dev/null 2>&1 &
VNC=$!
echo "ORVEN-POS läuft ohne Bildschirm: mit einem VNC-Viewer auf 127.0.0.1:$PORT verbinden"
echo "(von einem anderen Rechner: ssh -L $PORT:127.0.0.1:$PORT <dieser Rechner>, dann localhost:$PORT)."
DISPLAY="$ANZEIGE" QT_QPA_PLATFORM=xcb "$BIN/orvenpos"
