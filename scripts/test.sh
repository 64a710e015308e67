#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors and runs every test
# headless; then the same tests under AddressSanitizer and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

BUILD_DIR=build scripts/build.sh -DZELV_WERROR=ON
ctest --test-dir build --output-on-failure -j "$jobs"

if [ "${ZELV_SKIP_SANITIZE:-0}" != 1 ]; then
  BUILD_DIR=build-asan BUILD_TYPE=Debug scripts/build.sh -DZELV_WERROR=ON -DZELV_SANITIZE=ON \
    -DZELV_BUILD_BENCH=OFF
  ctest --test-dir build-asan --output-on-failure -j "$jobs"
fi

# The Windows build's tests under Wine, when the cross-built libraries are in
# their cache; scripts/windows.sh fills it once (building Qt does not fit here).
if scripts/windows.sh ready; then
  scripts/windows.sh test
else
  echo "Windows tests skipped: the cross-built Qt and libraries are not in ${ZELV_MINGW_PREFIX:-/var/cache/zelv-mingw} (scripts/windows.sh builds them once; it takes too long here)"
fi
