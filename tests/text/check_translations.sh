#!/usr/bin/env bash
# The translations are complete: lupdate, run on a copy of each .ts file with
# the sources of every program, finds no text without a translation (new or
# unfinished) and none whose source is gone (obsolete, vanished).
# Usage: check_translations.sh LUPDATE SOURCE_DIR
set -euo pipefail
lupdate=$1
source_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

status=0
for ts in "$source_dir"/translations/*.ts; do
  copy=$work/$(basename "$ts")
  cp "$ts" "$copy"
  # The options of the build's update_translations target (src/CMakeLists.txt).
  "$lupdate" -silent -locations none -no-ui-lines \
    "$source_dir/src" "$source_dir/tools" "$source_dir/sim" -ts "$copy"
  if ! cmp -s "$ts" "$copy"; then
    echo "$(basename "$ts") is not what lupdate makes of the sources now:"
    diff -u "$ts" "$copy" | head -40 || true
    status=1
  fi
  if grep -n -E 'type="(unfinished|obsolete|vanished)"' "$copy" | head -40; then
    echo "$(basename "$ts") has the entries above without a finished translation"
    status=1
  fi
done
if [ "$status" -ne 0 ]; then
  echo "Bring them up to date: cmake --build <build> --target update_translations," \
       "then translate the entries marked unfinished and remove the obsolete ones."
fi
exit "$status"
