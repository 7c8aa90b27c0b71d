#!/usr/bin/env bash
# Installs the Debian packages the register, its tests and benchmarks need.
# Only what is missing is installed, so a second run costs nothing.
set -euo pipefail
PKGS=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-serialport-dev qt6-charts-dev libqt6opengl6-dev qt6-qpa-plugins libgl-dev
  qt6-translations-l10n # Qt's own dialog texts in German
  libqt6sql6-psql libpq-dev postgresql # the shared main database of several registers; its server for tests and demo
  postgresql-client # pg_dump and pg_restore: backup and restore of a main database on the server
  libsqlite3-dev libssl-dev libqrencode-dev libarchive-dev libgcab-dev
  libzint-dev      # barcodes on article labels
  libgtest-dev libbenchmark-dev
  zbar-tools fonts-dejavu-core
  fonts-liberation2 poppler-utils unrtf # layout fonts ("Arial" metrics); PDF and RTF readers of the report tests
  gcab cabextract  # independent cabinet readers for the backup tests
  sqlite3          # its CSV loader is the yardstick of the article import benchmark
  faketime         # the export tests run demo days on later dates
)
# The run command on a machine without a desktop also needs a virtual display and a VNC server.
if [ "${1:-}" = "run" ]; then PKGS+=(xvfb x11vnc xauth); fi
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installiere Pakete: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
