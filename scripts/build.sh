#!/usr/bin/env bash
# Configures and builds into build/ (or the folder given as BUILD_DIR): every
# target, or only the ones named in BUILD_TARGETS (separated by spaces).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} "$@" >/dev/null
read -ra targets <<<"${BUILD_TARGETS:-}"
if ((${#targets[@]})); then
  cmake --build "$build" --target "${targets[@]}"
else
  cmake --build "$build"
fi
