#!/usr/bin/env bash
# Renders the running station, with tests under way on three units of the
# simulated instrument, under Xvfb to docs/screenshot.png (shown in the README).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
BUILD_DIR=build scripts/build.sh
mkdir -p docs
xvfb-run -a -s '-screen 0 1600x1000x24' \
  build/tools/station-screenshot build/sim/qdv2-sim docs/screenshot.png
