#!/usr/bin/env bash
# zelv-run.exe under Wine, called the way zelv-run is, so that zelv-run's own
# tests run the Windows program unchanged: a --device naming a Linux device
# (the simulator's pseudo-terminal) becomes COM7, linked to that device in
# the Wine prefix. Needs WINEPREFIX and ZELV_WINDOWS_BIN (the folder of
# zelv-run.exe and its DLLs).
set -euo pipefail
: "${WINEPREFIX:?}" "${ZELV_WINDOWS_BIN:?}"
args=()
while (($#)); do
  if [[ $1 == --device && $# -ge 2 && $2 == /* ]]; then
    ln -sfn "$2" "$WINEPREFIX/dosdevices/com7"
    args+=(--device COM7)
    shift 2
  else
    args+=("$1")
    shift
  fi
done
exec wine "$ZELV_WINDOWS_BIN/zelv-run.exe" "${args[@]}"
