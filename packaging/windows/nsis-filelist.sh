#!/usr/bin/env bash
# nsis-filelist.sh STAGE OUT: writes to OUT the NSIS commands that remove
# exactly the files of STAGE from $INSTDIR, then its folders (children first,
# and each only when empty), so an uninstall never takes anything the program
# did not bring. installer.nsi runs it while it is compiled.
set -euo pipefail
stage=$1
out=$2
cd "$stage"

# A quote or a dollar sign would be read by NSIS itself; the stage has no
# reason to hold such names.
if find . -name '*["$]*' | grep -q .; then
  echo "nsis-filelist.sh: file names with \" or \$ in $stage" >&2
  exit 1
fi

# $INSTDIR is NSIS's, written as it stands.
# shellcheck disable=SC2016
{
  echo "; Made by nsis-filelist.sh from $stage"
  find . -mindepth 1 \( -type f -o -type l \) -printf '%P\n' | LC_ALL=C sort |
    sed 's|/|\\|g; s|.*|  Delete "$INSTDIR\\&"|'
  find . -mindepth 1 -type d -printf '%P\n' | LC_ALL=C sort -r |
    sed 's|/|\\|g; s|.*|  RMDir "$INSTDIR\\&"|'
} >"$out"
