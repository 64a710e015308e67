#!/usr/bin/env bash
# The station for Windows, cross-built on Debian 12 and tested under Wine.
#
#   scripts/windows.sh            everything: packages, libraries (once),
#                                 programs into build-windows/, the installer
#   scripts/windows.sh libraries  only the cached libraries
#   scripts/windows.sh programs   the programs and the installer (needs the cache)
#   scripts/windows.sh test       the Windows tests under Wine (needs the cache)
#
# The libraries (Qt 6.4.2's qtbase, SQLite, libsodium, QCustomPlot, GoogleTest), built
# for mingw-w64 from Debian's own source packages, go to a cache folder outside
# the source tree, ZELV_MINGW_PREFIX (default /var/cache/zelv-mingw). Each is
# built once and reused while its stamp is there.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD

prefix=${ZELV_MINGW_PREFIX:-/var/cache/zelv-mingw}
root=$prefix/root            # what the programs build against
work=$prefix/work            # sources and build trees of the libraries
stamps=$prefix/stamps
build_dir=${ZELV_WINDOWS_BUILD_DIR:-$source_dir/build-windows}
toolchain=$source_dir/packaging/windows/mingw-toolchain.cmake
export ZELV_MINGW_ROOT=$root

qt_version=6.4.2
jobs=$(nproc)

say() { printf '== %s\n' "$*"; }
elapsed() { local s=$(($(date +%s) - $1)); printf '%dm%02ds' $((s / 60)) $((s % 60)); }

install_packages() {
  local packages=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
    wine wine64 nsis dpkg-dev xz-utils cmake ninja-build tcl autoconf automake libtool
    pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-translations-l10n qt6-l10n-tools
    xvfb xauth x11-utils imagemagick fonts-noto-cjk
    librsvg2-bin icoutils fonts-arphic-uming fonts-arphic-ukai
  )
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if ((${#missing[@]})); then
    if [ "$(id -u)" -ne 0 ]; then
      echo "Missing packages: ${missing[*]}; run this as root or install them with apt-get." >&2
      exit 1
    fi
    say "Installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# apt-get source needs a deb-src entry for bookworm.
enable_sources() {
  if ! grep -rqs '^Types:.*deb-src\|^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    say "Adding a deb-src entry for bookworm"
    cat >/etc/apt/sources.list.d/zelv-deb-src.sources <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    apt-get update -qq
  fi
}

# fetch_source PACKAGE: Debian's source package, unpacked with its patches,
# under $work/src; prints the unpacked folder.
fetch_source() {
  local package=$1 dir=$work/src/$1
  if [ ! -f "$dir/.unpacked" ]; then
    rm -rf "$dir"
    mkdir -p "$dir"
    (cd "$dir" && apt-get source -qq "$package" >&2) || {
      echo "apt-get source $package failed" >&2
      exit 1
    }
    touch "$dir/.unpacked"
  fi
  find "$dir" -mindepth 1 -maxdepth 1 -type d | head -n1
}

stamp() { [ -f "$stamps/$1" ]; }
mark() { mkdir -p "$stamps" && date -u +%FT%TZ >"$stamps/$1"; }

build_sqlite() {
  stamp sqlite-3.40.1 && return
  local started=$(date +%s) src
  src=$(fetch_source sqlite3)
  say "SQLite for mingw from $src"
  local native=$work/build/sqlite-native
  rm -rf "$native" && mkdir -p "$native"
  # The amalgamation is made by the source tree's own tools on this machine.
  (cd "$native" && "$src/configure" --quiet >/dev/null && make -s sqlite3.c sqlite3.h >/dev/null)
  mkdir -p "$root/include" "$root/lib"
  x86_64-w64-mingw32-gcc-posix -O2 -c "$native/sqlite3.c" -o "$native/sqlite3.o" \
    -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_ENABLE_FTS5 -DSQLITE_ENABLE_JSON1 \
    -DSQLITE_ENABLE_UNLOCK_NOTIFY -DSQLITE_THREADSAFE=1
  x86_64-w64-mingw32-ar rcs "$root/lib/libsqlite3.a" "$native/sqlite3.o"
  cp "$native/sqlite3.h" "$src/src/sqlite3ext.h" "$root/include/" 2>/dev/null ||
    cp "$native/sqlite3.h" "$root/include/"
  mark sqlite-3.40.1
  say "SQLite done in $(elapsed "$started")"
}

build_libsodium() {
  stamp libsodium-1.0.18 && return
  local started=$(date +%s) src
  src=$(fetch_source libsodium)
  say "libsodium for mingw from $src"
  local build=$work/build/libsodium
  rm -rf "$build" && mkdir -p "$build"
  # Debian's tarball is the project's own tag, without a generated configure.
  [ -x "$src/configure" ] || (cd "$src" && ./autogen.sh -s >/dev/null 2>&1)
  # A static library: the programs carry it, as they carry SQLite.
  (cd "$build" && "$src/configure" --quiet --host=x86_64-w64-mingw32 --prefix="$root" \
    --disable-shared --enable-static CC=x86_64-w64-mingw32-gcc-posix >/dev/null &&
    nice -n 10 make -s -j"$jobs" >/dev/null && make -s install >/dev/null)
  mark libsodium-1.0.18
  say "libsodium done in $(elapsed "$started")"
}

build_qtbase() {
  stamp qtbase-$qt_version && return
  local started=$(date +%s) src
  src=$(fetch_source qt6-base)
  local build=$work/build/qtbase
  mkdir -p "$build"
  say "qtbase $qt_version for mingw from $src (configure)"
  # Only what the programs use: Core, Gui, Widgets, PrintSupport, Network,
  # Sql with SQLite, Test and the Windows platform and style plugins. The
  # +dfsg tarball has neither the bundled SQLite nor wintab.h.
  cmake -S "$src" -B "$build" -G Ninja -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_INSTALL_PREFIX="$root" -DCMAKE_BUILD_TYPE=Release \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_dbus=OFF -DFEATURE_icu=OFF \
    -DFEATURE_sql_odbc=OFF -DFEATURE_sql_psql=OFF -DFEATURE_sql_mysql=OFF \
    -DFEATURE_sql_ibase=OFF -DFEATURE_sql_oci=OFF -DFEATURE_sql_db2=OFF \
    -DFEATURE_sql_sqlite=ON -DFEATURE_system_sqlite=ON \
    -DSQLite3_INCLUDE_DIR="$root/include" -DSQLite3_LIBRARY="$root/lib/libsqlite3.a" \
    -DFEATURE_tabletevent=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF \
    -DFEATURE_vulkan=OFF -DFEATURE_system_zlib=OFF >"$work/qtbase-configure.log" 2>&1 || {
    tail -n 40 "$work/qtbase-configure.log" >&2
    exit 1
  }
  say "qtbase configured in $(elapsed "$started"); compiling (this is the long part)"
  nice -n 10 cmake --build "$build" --parallel "$jobs" >"$work/qtbase-build.log" 2>&1 || {
    grep -m 20 -B2 -A10 'error\|FAILED' "$work/qtbase-build.log" >&2
    exit 1
  }
  cmake --install "$build" >"$work/qtbase-install.log" 2>&1
  mark qtbase-$qt_version
  say "qtbase done in $(elapsed "$started")"
}

# cmake_install SOURCE BUILD [CMAKE_ARGS...]: a CMake project built for mingw
# and installed into the cache's root.
cmake_install() {
  local src=$1 build=$2
  shift 2
  cmake -S "$src" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$root" "$@" >/dev/null
  nice -n 10 cmake --build "$build" --parallel "$jobs" >/dev/null
  cmake --install "$build" >/dev/null
}

build_qcustomplot() {
  stamp qcustomplot-2.1.0 && return
  local started=$(date +%s) src
  src=$(fetch_source qcustomplot)
  say "QCustomPlot for mingw from $src"
  local build=$work/build/qcustomplot
  rm -rf "$build" && mkdir -p "$build"
  # Debian builds the library from its single source file; so do we, as a DLL
  # with the same export macro the header expects.
  cat >"$build/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.25)
project(qcustomplot CXX)
set(CMAKE_AUTOMOC ON)
find_package(Qt6 REQUIRED COMPONENTS Widgets PrintSupport)
add_library(qcustomplot SHARED "$src/qcustomplot.cpp" "$src/qcustomplot.h")
target_compile_definitions(qcustomplot PRIVATE QCUSTOMPLOT_COMPILE_LIBRARY)
target_link_libraries(qcustomplot PUBLIC Qt6::Widgets Qt6::PrintSupport)
install(TARGETS qcustomplot RUNTIME DESTINATION bin ARCHIVE DESTINATION lib LIBRARY DESTINATION lib)
install(FILES "$src/qcustomplot.h" DESTINATION include)
EOF
  cmake_install "$build" "$build/out" -DCMAKE_PREFIX_PATH="$root"
  mark qcustomplot-2.1.0
  say "QCustomPlot done in $(elapsed "$started")"
}

build_googletest() {
  stamp googletest-1.12.1 && return
  local started=$(date +%s) src
  src=$(fetch_source googletest)
  say "GoogleTest for mingw from $src"
  local build=$work/build/googletest
  rm -rf "$build"
  cmake_install "$src" "$build" -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=OFF
  mark googletest-1.12.1
  say "GoogleTest done in $(elapsed "$started")"
}

libraries() {
  local started=$(date +%s)
  mkdir -p "$work/src" "$work/build" "$root"
  enable_sources
  build_sqlite
  build_libsodium
  build_qtbase
  build_qcustomplot
  build_googletest
  say "Libraries ready in $root ($(elapsed "$started"))"
}

libraries_ready() {
  stamp sqlite-3.40.1 && stamp libsodium-1.0.18 && stamp qtbase-$qt_version &&
    stamp qcustomplot-2.1.0 && stamp googletest-1.12.1
}

# The programs and the core's tests for Windows, into build-windows/.
programs() {
  local started=$(date +%s)
  say "The programs for Windows into $build_dir"
  cmake -S "$source_dir" -B "$build_dir" -G Ninja -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$root" -DQt6_DIR="$root/lib/cmake/Qt6" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DZELV_WERROR=ON -DBUILD_TESTING=ON >"$work/programs-configure.log" 2>&1 || {
    tail -n 40 "$work/programs-configure.log" >&2
    exit 1
  }
  nice -n 5 cmake --build "$build_dir" --parallel "$jobs"
  say "Programs built in $(elapsed "$started")"
}

# The Windows tests under Wine. They need the Linux build (scripts/test.sh
# makes it) for the simulator, zelv-calc and zelv-run's own tests.
windows_tests() {
  local linux_build=${ZELV_LINUX_BUILD_DIR:-$source_dir/build}
  local started=$(date +%s) failed=0
  for program in sim/qdv2-sim tests/tools/zelv_run_test; do
    [ -x "$linux_build/$program" ] || {
      echo "$linux_build/$program is missing: build Linux first (scripts/test.sh)" >&2
      exit 1
    }
  done
  # The programs speak Chinese, whatever language Wine gives the user (the
  # environment's names come first on Windows too), as the Linux tests run.
  export LC_ALL= LC_MESSAGES= LANG=C.UTF-8
  wine_prefix_init
  export WINE_STAGE=$stage_dir

  say "The core's tests under Wine"
  # The PostgreSQL cases skip: the Windows build's store is SQLite.
  wine_run "$build_dir/tests/windows/core_tests.exe" --gtest_filter='-*/postgres' || failed=1

  say "zelv-run.exe against qdv2-sim: report bytes as zelv-calc's on Linux, runs in the store"
  # zelv-run's own test, with the Windows program. The test ends the
  # simulator while Wine's server still holds its pseudo-terminal, and the
  # server then dumps its objects on its stderr: that goes to a log.
  wineserver -k >/dev/null 2>&1 || true
  wineserver -p >>"$WINE_TMP/wineserver.log" 2>&1
  ZELV_TEST_RUN_PROGRAM=$source_dir/packaging/windows/zelv-run-wine.sh \
    ZELV_WINDOWS_BIN=$stage_dir \
    "$linux_build/tests/tools/zelv_run_test" \
    --gtest_filter='ZelvRun.RunsASampleAndABlankUnitAtOnce*' || failed=1
  wineserver -k >/dev/null 2>&1 || true

  say "zelv.exe on the simulator: six units, a pulled line and its return"
  station_under_wine "$linux_build/sim/qdv2-sim" || failed=1

  say "The installer: silent install, upgrade, uninstall"
  test_installer "$build_dir/$(setup_name)" || failed=1

  say "Windows tests $( ((failed)) && echo FAILED || echo passed) in $(elapsed "$started")"
  return "$failed"
}

# Starts zelv.exe under Wine on COM1, which leads to the simulator through a
# link the simulator makes each time it starts. Passes when the trace shows
# the presence list of six units, then, after the simulator was killed and
# started again, the line reopened and the six units greeted once more.
station_under_wine() {
  local sim=$1 work="$WINE_TMP/station"
  mkdir -p "$work"
  local line="$work/line" trace="$work/trace.txt"
  wine reg add 'HKLM\Software\Wine\Ports' /v COM1 /d "$line" /f >/dev/null 2>&1
  wineserver -k >/dev/null 2>&1 || true
  "$sim" --speed 20 --link "$line" >"$work/sim1.log" 2>&1 &
  local sim_pid=$!
  wait_for 10 '[ -L "$line" ]'
  # On a desktop of its own the station's window is maximised, as on Windows.
  (cd "$work" && WINEQT_FORCE_STDERR_LOGGING=1 wine explorer /desktop=QDV2,1366x768 \
    "$(wine_path "$stage_dir/zelv.exe")" --trace "$(wine_path "$trace")" \
    >"$work/station.log" 2>&1) &
  local station_pid=$!
  local ok=0
  if wait_for 60 '[ "$(greetings "$trace")" -ge 1 ]'; then
    sleep 3 # the windows settle before the picture
    import -window root "$build_dir/station-under-wine.png" 2>/dev/null || true
    kill "$sim_pid"
    wait "$sim_pid" 2>/dev/null || true
    local greeted
    greeted=$(greetings "$trace")
    sleep 3 # the station notices the lost line and tries to reopen it
    "$sim" --speed 20 --link "$line" >"$work/sim2.log" 2>&1 &
    sim_pid=$!
    if wait_for 60 '[ "$(greetings "$trace")" -gt "$greeted" ]'; then
      ok=1
    else
      echo "zelv.exe did not greet the instrument again after the line came back" >&2
    fi
  else
    echo "zelv.exe never saw six units" >&2
  fi
  ((ok)) || { tail -n 30 "$trace" "$work/station.log" >&2 || true; }
  kill "$sim_pid" 2>/dev/null || true
  wineserver -k >/dev/null 2>&1 || true
  wait "$station_pid" 2>/dev/null || true
  ((ok))
}

# How often the trace shows the presence list of six units present.
greetings() {
  if [ -f "$1" ]; then
    grep -c 'rx FF F0 01 02 03 04 05 06' "$1" || true
  else
    echo 0
  fi
}

# wait_for SECONDS CONDITION: until the shell condition holds, at most that long.
wait_for() {
  local deadline=$((SECONDS + $1))
  until eval "$2"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.5
  done
}

usage() {
  echo "usage: scripts/windows.sh [libraries|programs|test|ready]" >&2
  exit 2
}

# ---- The installer and the Wine harness (packaging/windows/) -------------
# stage_windows, check_windows_imports; wine_prefix_init, wine_map_com1,
# wine_sim_com1, wine_run, test_installer.
# shellcheck source=packaging/windows/stage.sh
source "$source_dir/packaging/windows/stage.sh"
# shellcheck source=packaging/windows/wine.sh
source "$source_dir/packaging/windows/wine.sh"

# The folder the installer is made from, and in it the programs with their
# DLLs (see packaging/windows/stage.sh).
stage_root=$build_dir/stage
stage_dir=$stage_root/bin

# The version CMake configured the Windows build with.
windows_version() {
  sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt"
}

setup_name() {
  echo "qdv2-station-$(windows_version)-setup.exe"
}

# Stages the programs of build_dir in stage_root and makes the installer
# build_dir/qdv2-station-<version>-setup.exe from it.
make_installer() {
  local version setup icon=()
  version=$(windows_version)
  [ -n "$version" ] || {
    echo "No configured Windows build in $build_dir" >&2
    exit 1
  }
  stage_windows "$build_dir" "$root" "$stage_root"
  setup=$build_dir/$(setup_name)
  [ -f "$build_dir/packaging/windows/zelv.ico" ] && icon=(-DICON="$build_dir/packaging/windows/zelv.ico")
  makensis -V2 -DVERSION="$version" -DSTAGE="$stage_root" -DOUTFILE="$setup" "${icon[@]}" \
    "$source_dir/packaging/windows/installer.nsi"
  say "Installer $setup ($(du -h "$setup" | cut -f1))"
}
# ---------------------------------------------------------------------------

case "${1:-all}" in
  libraries)
    install_packages
    libraries
    ;;
  programs)
    libraries_ready || { echo "The libraries are not in $prefix yet: run scripts/windows.sh libraries" >&2; exit 1; }
    programs
    make_installer
    ;;
  ready)
    # Whether the cache holds the libraries (scripts/test.sh asks).
    libraries_ready
    ;;
  test)
    libraries_ready || { echo "The libraries are not in $prefix yet: run scripts/windows.sh libraries" >&2; exit 1; }
    install_packages
    programs
    make_installer
    windows_tests
    ;;
  all)
    started_all=$(date +%s)
    install_packages
    libraries
    programs
    make_installer
    say "Done in $(elapsed "$started_all"): $build_dir/$(setup_name)"
    ;;
  *)
    usage
    ;;
esac
