#!/usr/bin/env bash
# Renders the lab view (zelv-lab's page) in headless Chromium at 1366×768,
# with two simulated stations running tests, to docs/lab-1366x768.png (shown
# in the README). Starts a throwaway PostgreSQL cluster for it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
BUILD_DIR=build BUILD_TARGETS="zelv-lab zelv-run qdv2-sim zelv-results" scripts/build.sh
cluster=$PWD/build/lab-screenshot-pg
trap 'tests/results/pg_cluster.sh stop "$cluster"' EXIT
tests/results/pg_cluster.sh start "$cluster"
mkdir -p docs
ZELV_TEST_PG_DIR=$cluster LC_ALL= LC_MESSAGES= LANG=C.UTF-8 /usr/bin/python3 tests/lab/lab_screenshot.py \
  --lab build/tools/zelv-lab --run build/tools/zelv-run --sim build/sim/qdv2-sim \
  --results build/tools/zelv-results --out docs/lab-1366x768.png
