# The folder the Windows installer is made from, laid out as the programs
# expect it once installed. Sourced by scripts/windows.sh (bash, with
# set -euo pipefail).
#
#   stage_windows BUILD_DIR ROOT STAGE   fills STAGE from the cross build in
#                                        BUILD_DIR and the libraries in ROOT
#   check_windows_imports STAGE          fails naming any DLL a staged program
#                                        or library needs and cannot find
#
# The layout is the Debian package's, with the folder for bin/:
#
#   bin/                  the four programs, zelv-charts.dll, the DLLs they
#                         load (Qt, QCustomPlot, the mingw-w64 runtime) and
#                         qt.conf
#   bin/platforms/ bin/sqldrivers/ bin/styles/ bin/imageformats/
#                         Qt's plugins
#   bin/translations/     Qt's own Chinese texts (qtbase_zh_CN.qm)
#   share/qdv2-station/   help.txt and help_en.txt, the guides: the station looks for them in
#                         ../share/qdv2-station beside its own folder
#
# The station finds the chart module beside itself, Qt finds its plugins
# beside the program and, through qt.conf, its translations in
# bin/translations.

stage_source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# The programs and the module, by the names CMake gives them.
stage_programs=(zelv.exe zelv-run.exe zelv-results.exe zelv-calc.exe zelv-charts.dll)

# Qt's plugins that are loaded by name at run time, so no import shows them:
# the window system, the SQLite driver of the results store, the native
# style, and the image formats (whichever this Qt has).
stage_plugins=(platforms/qwindows.dll sqldrivers/qsqlite.dll styles/qwindowsvistastyle.dll)
stage_optional_plugins=(imageformats/qico.dll imageformats/qjpeg.dll imageformats/qgif.dll)

# DLLs every Windows has. Anything else a program imports must be staged.
stage_system_dlls=" advapi32.dll authz.dll bcrypt.dll comctl32.dll comdlg32.dll crypt32.dll
  d2d1.dll d3d9.dll d3d11.dll d3d12.dll dnsapi.dll dwmapi.dll dwrite.dll dxgi.dll gdi32.dll
  imm32.dll iphlpapi.dll kernel32.dll mpr.dll msvcrt.dll ncrypt.dll netapi32.dll normaliz.dll
  ntdll.dll ole32.dll oleaut32.dll opengl32.dll propsys.dll rpcrt4.dll secur32.dll
  setupapi.dll shcore.dll shell32.dll shlwapi.dll user32.dll userenv.dll uxtheme.dll
  version.dll winhttp.dll wininet.dll winmm.dll winspool.drv ws2_32.dll wtsapi32.dll "

stage_say() { printf '== %s\n' "$*" >&2; }

# The DLL names FILE imports.
stage_imports() {
  x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p'
}

# Windows compares DLL names without regard to case.
stage_is_system_dll() {
  local name=${1,,}
  case $name in
  api-ms-win-* | ext-ms-*) return 0 ;;
  esac
  [[ " ${stage_system_dlls//$'\n'/ } " == *" $name "* ]]
}

# The one file NAME under BUILD_DIR (not in its CMake bookkeeping or in the
# stage itself); fails when there is none or more than one.
stage_find_built() {
  local build=$1 name=$2 stage=$3
  local found
  found=$(find "$build" \( -path "$stage" -o -name CMakeFiles \) -prune -o \
    -type f -name "$name" -print)
  if [ -z "$found" ]; then
    echo "stage_windows: $name is not in $build; build the programs first" >&2
    return 1
  fi
  if [ "$(wc -l <<<"$found")" -ne 1 ]; then
    echo "stage_windows: more than one $name in $build:" >&2
    echo "$found" >&2
    return 1
  fi
  echo "$found"
}

# Where the DLL NAME comes from: the libraries built for
# mingw, or the compiler's own runtime. Prints nothing when it is in neither.
stage_locate_dll() {
  local name=$1 root=$2 dir file
  local runtime
  runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
  for dir in "$root/bin" "$runtime" /usr/x86_64-w64-mingw32/lib /usr/x86_64-w64-mingw32/bin; do
    [ -d "$dir" ] || continue
    file=$(find "$dir" -maxdepth 1 -type f -iname "$name" -print -quit)
    if [ -n "$file" ]; then
      realpath "$file"
      return
    fi
  done
}

stage_windows() {
  local build=$1 root=$2 stage=$3
  build=$(realpath "$build")
  root=$(realpath "$root")
  stage=$(realpath -m "$stage")

  # The stage is emptied first, so it holds exactly one build; a folder that
  # is not an earlier stage (it has qt.conf) is left alone.
  if [ -e "$stage" ] && [ -n "$(ls -A "$stage")" ] && [ ! -f "$stage/bin/qt.conf" ]; then
    echo "stage_windows: $stage holds other files; give an empty or new folder" >&2
    return 1
  fi
  rm -rf "$stage"
  mkdir -p "$stage/bin/translations" "$stage/share/qdv2-station"

  # Qt looks for its plugins beside the program anyway; qt.conf adds where
  # its translations are (QLibraryInfo::TranslationsPath). Paths in it are
  # relative to the folder of the program. (Written first: it marks
  # the folder as a stage, even one left half made.)
  cat >"$stage/bin/qt.conf" <<'EOF'
[Paths]
Prefix = .
Plugins = .
Translations = translations
EOF

  local name file
  for name in "${stage_programs[@]}"; do
    file=$(stage_find_built "$build" "$name" "$stage")
    cp "$file" "$stage/bin/"
  done

  for name in "${stage_plugins[@]}"; do
    if [ ! -f "$root/plugins/$name" ]; then
      echo "stage_windows: Qt's plugin $name is not in $root/plugins" >&2
      return 1
    fi
    mkdir -p "$stage/bin/$(dirname "$name")"
    cp "$root/plugins/$name" "$stage/bin/$name"
  done
  for name in "${stage_optional_plugins[@]}"; do
    if [ -f "$root/plugins/$name" ]; then
      mkdir -p "$stage/bin/$(dirname "$name")"
      cp "$root/plugins/$name" "$stage/bin/$name"
    fi
  done

  # Every DLL the programs and plugins import, and what those import in
  # turn, from the libraries or the compiler's runtime.
  local -a queue
  mapfile -t queue < <(find "$stage/bin" -type f \( -name '*.exe' -o -name '*.dll' \))
  local missing=()
  while ((${#queue[@]})); do
    file=${queue[0]}
    queue=("${queue[@]:1}")
    local dll source
    for dll in $(stage_imports "$file"); do
      stage_is_system_dll "$dll" && continue
      [ -n "$(find "$stage/bin" -maxdepth 1 -iname "$dll" -print -quit)" ] && continue
      source=$(stage_locate_dll "$dll" "$root")
      if [ -z "$source" ]; then
        missing+=("$dll (needed by ${file#"$stage"/})")
        continue
      fi
      cp "$source" "$stage/bin/"
      queue+=("$stage/bin/$(basename "$source")")
    done
  done
  if ((${#missing[@]})); then
    printf 'stage_windows: not found: %s\n' "${missing[@]}" >&2
    return 1
  fi

  # Qt's own buttons and dialogs in Chinese: the file the station loads.
  # (qt_zh_CN.qm is only a list of other catalogues, among them ones of
  # modules the station does not have, and would not load.)
  cp /usr/share/qt6/translations/qtbase_zh_CN.qm "$stage/bin/translations/"

  cp "$stage_source_dir/data/help.txt" "$stage/share/qdv2-station/"
  cp "$stage_source_dir/data/help_en.txt" "$stage/share/qdv2-station/"

  # Smaller installer; the debugging symbols are of no use on the lab's PC.
  if [ "${ZELV_STAGE_STRIP:-1}" = 1 ]; then
    find "$stage" -type f \( -name '*.exe' -o -name '*.dll' \) \
      -exec x86_64-w64-mingw32-strip --strip-unneeded {} +
  fi

  check_windows_imports "$stage"
  stage_say "Staged $(find "$stage" -type f | wc -l) files in $stage ($(du -sh "$stage" | cut -f1))"
}

# Every DLL that a program or DLL of STAGE imports is staged in bin/ or
# comes with Windows; Windows would refuse to start the program otherwise.
check_windows_imports() {
  local stage=$1 file dll bad=0
  while IFS= read -r -d '' file; do
    for dll in $(stage_imports "$file"); do
      stage_is_system_dll "$dll" && continue
      [ -n "$(find "$stage/bin" -maxdepth 1 -iname "$dll" -print -quit)" ] && continue
      echo "check_windows_imports: ${file#"$stage"/} needs $dll, which is not staged" >&2
      bad=1
    done
  done < <(find "$stage" -type f \( -iname '*.exe' -o -iname '*.dll' \) -print0)
  return "$bad"
}
