#!/usr/bin/env bash
# Installs what is missing, builds, and starts what exists of the station.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
BUILD_DIR=build scripts/build.sh
echo "The station's windows are not built yet; the codec benchmark runs instead."
exec build/bench/codec_bench --benchmark_min_time=0.2
