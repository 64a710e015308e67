#!/usr/bin/env bash
# Installs what is missing, builds, and runs the station against the simulated
# instrument: qdv2-sim on a pseudo-terminal with all six units present, the
# station on that line as COM1, in a working folder that collects the reports.
# Closing the station's window (or Ctrl+C here) ends both.
#
# Environment: ZELV_SIM_SPEED (default 20: a test takes a minute or two),
# ZELV_WORK_DIR (default ./station-data).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
# Only what runs here: the tests are built by scripts/test.sh.
BUILD_DIR=build BUILD_TARGETS="zelv qdv2-sim" scripts/build.sh
root=$(pwd)

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
  echo "No display is set (DISPLAY or WAYLAND_DISPLAY). Run the station under a virtual one:" >&2
  echo "    xvfb-run -a -s '-screen 0 1600x1000x24' scripts/run.sh" >&2
  exit 1
fi

work=${ZELV_WORK_DIR:-$root/station-data}
mkdir -p "$work"
cp "$root/data/help.txt" "$work/help.txt"
cp "$root/data/help_en.txt" "$work/help_en.txt"
line="$work/qdv2-line"

"$root/build/sim/qdv2-sim" --link "$line" --speed "${ZELV_SIM_SPEED:-20}" >"$work/qdv2-sim.out" &
sim=$!
station=
cleanup() {
  [ -n "$station" ] && kill -TERM "$station" 2>/dev/null && wait "$station" 2>/dev/null
  kill -TERM "$sim" 2>/dev/null && wait "$sim" 2>/dev/null
  return 0
}
trap cleanup EXIT
trap 'exit 130' INT TERM

for _ in $(seq 50); do [ -e "$line" ] && break; sleep 0.1; done
[ -e "$line" ] || { echo "qdv2-sim did not start" >&2; exit 1; }
echo "Simulated instrument on $(head -n1 "$work/qdv2-sim.out"); reports go to $work"

cd "$work"
ZELV_COM1="$line" "$root/build/src/zelv" &
station=$!
wait "$station" || true
station=
