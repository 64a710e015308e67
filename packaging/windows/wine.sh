# Running the Windows programs under Wine on the build machine: a throwaway
# Wine prefix on a private X display, COM1 pointed at a pseudo-terminal, and
# the installer's round trip. Sourced by scripts/windows.sh (bash, with
# set -euo pipefail). Facts about Wine here: README.md beside this file.
#
#   wine_prefix_init            a fresh WINEPREFIX under a temporary folder and
#                               an Xvfb on a free display; both go at exit
#                               (an EXIT trap; wine_prefix_cleanup by hand)
#   wine_run EXE ARGS...        runs EXE, passing on its stdout, stderr and
#                               exit code (124 when it outran the time limit)
#   wine_map_com1 DEVICE        COM1 of the prefix is DEVICE (a pty path)
#   wine_sim_com1 SIM ARGS...   the simulator on a new pty as COM1;
#   wine_sim_stop               and its end
#   wine_settle                 waits (120 s at most) for the prefix's programs
#                               to end
#   wine_path UNIX_PATH         the same path as Windows programs see it
#   wine_folder VARIABLE        the Linux path of %USERPROFILE%, %LOCALAPPDATA%..
#   wine_reg_value KEY NAME     a registry value, Chinese intact
#   test_installer SETUP_EXE [OLDER_SETUP_EXE]
#                               silent install, upgrade and uninstall, keeping
#                               the operator's data
#
# Settings (environment):
#   WINE_STAGE    folder of the programs' DLLs and Qt plugins, for programs
#                 that do not sit among them (test executables in the build
#                 folder); an installed or staged program needs none
#   WINE_TIMEOUT  seconds a program may run under wine_run (default 300)

# Wine's own settings for every command here: no debug channels, no prompts
# to install Mono or Gecko (nothing here needs .NET or HTML), no menu entries
# and file associations in the build user's desktop for what gets installed
# (winemenubuilder), 64-bit only. Program arguments and file names pass
# between Linux and Windows in the locale's character set, so it must be
# UTF-8 for the Chinese names.
wine_env() {
  export WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d' WINEARCH=win64
  if [ "$(locale charmap 2>/dev/null)" != UTF-8 ]; then
    export LC_ALL=C.UTF-8
  fi
}

# wine_await_output PID FILE SECONDS NAME LOG: waits until the process PID
# has written FILE; when it ends first or takes longer, says so with its log.
wine_await_output() {
  local pid=$1 file=$2 deadline=$((SECONDS + $3)) name=$4 log=$5
  until [ -s "$file" ]; do
    if ! kill -0 "$pid" 2>/dev/null || ((SECONDS > deadline)); then
      echo "$name did not start:" >&2
      cat "$log" >&2
      return 1
    fi
    sleep 0.1
  done
}

wine_prefix_init() {
  wine_env
  local started=$SECONDS
  WINE_TMP=$(mktemp -d "${TMPDIR:-/tmp}/zelv-wine.XXXXXX")
  export WINEPREFIX=$WINE_TMP/prefix
  trap wine_prefix_cleanup EXIT
  trap 'wine_prefix_cleanup; exit 130' INT TERM

  # Xvfb chooses a display no one uses and writes its number to fd 3, so
  # several of these can run side by side without guessing numbers.
  Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp -noreset \
    3>"$WINE_TMP/display" >"$WINE_TMP/xvfb.log" 2>&1 &
  WINE_XVFB_PID=$!
  wine_await_output "$WINE_XVFB_PID" "$WINE_TMP/display" 20 Xvfb "$WINE_TMP/xvfb.log" || return 1
  DISPLAY=:$(head -n1 "$WINE_TMP/display")
  export DISPLAY

  # wineboot returns before the prefix is written out; wineserver -w waits
  # for the last Wine process of the prefix to end. Wine links the user's
  # Documents, Desktop and the like to $HOME; made with a home of its own,
  # the prefix keeps what programs put there (the reports folder) inside the
  # temporary folder, away from the build user's home.
  mkdir -p "$WINE_TMP/home"
  HOME=$WINE_TMP/home wineboot -i >"$WINE_TMP/wineboot.log" 2>&1 || {
    cat "$WINE_TMP/wineboot.log" >&2
    return 1
  }
  wine_chinese_fonts
  wineserver -w
  echo "== Wine prefix $WINEPREFIX on display $DISPLAY ready in $((SECONDS - started)) s" >&2
}

# Wine draws with the Linux machine's fonts (through fontconfig) and has none
# of the faces a Chinese Windows has. Qt finds a Chinese face by itself, but
# Windows' own dialogs (the installer's, the file dialogs, message boxes)
# ask for "MS Shell Dlg" and would show boxes. As on a Chinese Windows, the
# dialog face is SimSun, and SimSun, KaiTi and Microsoft YaHei are stood in
# for by the faces the station takes on Linux (fonts-arphic-uming,
# fonts-arphic-ukai, fonts-noto-cjk).
wine_chinese_fonts() {
  local file=$WINE_TMP/fonts.reg song='AR PL UMing CN' kai='AR PL UKai CN' hei='Noto Sans CJK SC'
  {
    printf 'Windows Registry Editor Version 5.00\r\n\r\n'
    printf '[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n'
    printf '"%s"="%s"\r\n' SimSun "$song" 宋体 "$song" NSimSun "$song" 新宋体 "$song" \
      KaiTi "$kai" 楷体 "$kai" "Microsoft YaHei" "$hei" 微软雅黑 "$hei"
    printf '\r\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes]\r\n'
    printf '"%s"="SimSun"\r\n' "MS Shell Dlg" "MS Shell Dlg 2"
  } | iconv -f UTF-8 -t UTF-16 >"$file"
  wine regedit /S "$(wine_path "$file")"
}

# Ends the prefix's Wine processes and the Xvfb and removes the folder. Safe
# to call twice; the EXIT trap calls it.
wine_prefix_cleanup() {
  wine_sim_stop
  if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
    wineserver -k >/dev/null 2>&1 || true
  fi
  if [ -n "${WINE_XVFB_PID:-}" ]; then
    kill "$WINE_XVFB_PID" 2>/dev/null || true
    wait "$WINE_XVFB_PID" 2>/dev/null || true
    WINE_XVFB_PID=
  fi
  if [ -n "${WINE_TMP:-}" ] && [ -d "$WINE_TMP" ]; then
    rm -rf "$WINE_TMP"
  fi
  WINE_TMP=
}

# Waits for every Windows program of the prefix to end (and Wine with them),
# at most 120 s: a program left running would make it wait for ever.
wine_settle() {
  timeout 120 wineserver -w || {
    echo "wine_settle: a program of the prefix is still running" >&2
    return 1
  }
}

# Wine maps the whole Unix file system to drive Z:.
wine_path() {
  local path
  path=$(realpath -m "$1")
  printf 'Z:%s' "${path//\//\\}"
}

# COM1 of the prefix opens the given device (a pseudo-terminal works). Wine's
# mount manager rewrites the dosdevices links each time Wine starts, from the
# serial ports it finds and from HKLM\Software\Wine\Ports; a link set by hand
# lasts only until then, so the port goes into the registry. The registry is
# read at Wine's next start, hence the wait for this one to end: map the port
# while no program of the prefix runs.
wine_map_com1() {
  local device=$1
  : "${WINEPREFIX:?wine_prefix_init first}"
  [ -e "$device" ] || {
    echo "wine_map_com1: $device does not exist" >&2
    return 1
  }
  wine reg add 'HKLM\Software\Wine\Ports' /v COM1 /t REG_SZ /d "$device" /f >/dev/null
  wine_settle
  ln -sfn "$device" "$WINEPREFIX/dosdevices/com1"
}

# Runs a Windows program and returns its exit code. Its standard output and
# error reach the caller's unchanged (a program writing in text mode ends its
# lines with CR LF). Qt's messages go to stderr as on a console rather than
# to the debugger channel Wine hides.
#
# Wine keeps the Linux side's QT_* variables from Windows programs (they would
# name Linux plugins and the like); a Qt variable for the Windows program is
# spelled WINEQT_..., e.g. WINEQT_QPA_PLATFORM=offscreen, and arrives without
# the WINE.
wine_run() {
  : "${WINEPREFIX:?wine_prefix_init first}"
  local exe=$1
  shift
  local -a env=(WINEQT_FORCE_STDERR_LOGGING=1)
  if [ -n "${WINE_STAGE:-}" ]; then
    # Windows looks for DLLs beside the program and then along PATH, which
    # Wine extends by WINEPATH; Qt looks for its plugins in QT_PLUGIN_PATH.
    env+=("WINEPATH=$(wine_path "$WINE_STAGE")" "WINEQT_PLUGIN_PATH=$(wine_path "$WINE_STAGE")")
  fi
  local rc=0
  env "${env[@]}" timeout --kill-after=10 "${WINE_TIMEOUT:-300}" wine "$exe" "$@" || rc=$?
  # STATUS_DLL_NOT_FOUND, cut to a byte; Wine says nothing more by itself.
  if ((rc == 53)); then
    echo "wine_run: $exe ended with 53: a DLL missing? WINEDEBUG=-all,err+module names it" >&2
  fi
  return "$rc"
}

# The Linux path of a folder named by a Windows environment variable of the
# prefix's user (USERPROFILE, LOCALAPPDATA, ProgramData, ProgramFiles).
wine_folder() {
  local windows
  windows=$(wine cmd /c echo "%$1%" | tr -d '\r')
  winepath -u "$windows" | sed 's|/$||'
}

# wine_sim_com1 SIM [ARGS...]: starts the instrument simulator (the Linux
# qdv2-sim) on a new pseudo-terminal and makes that COM1. Its pid is in
# WINE_SIM_PID. Stop it with wine_sim_stop: Wine goes first, because the
# wineserver took the pseudo-terminal as its controlling terminal and, left
# behind, gets a hang-up that makes it dump its objects on stderr.
wine_sim_com1() {
  local sim=$1
  shift
  : "${WINE_TMP:?wine_prefix_init first}"
  local out=$WINE_TMP/sim.out
  rm -f "$out"
  "$sim" "$@" >"$out" 2>"$WINE_TMP/sim.log" &
  WINE_SIM_PID=$!
  wine_await_output "$WINE_SIM_PID" "$out" 10 "the simulator" "$WINE_TMP/sim.log" || return 1
  wine_map_com1 "$(head -n1 "$out")"
}

wine_sim_stop() {
  [ -n "${WINE_SIM_PID:-}" ] || return 0
  wineserver -k >/dev/null 2>&1 || true
  kill "$WINE_SIM_PID" 2>/dev/null || true
  wait "$WINE_SIM_PID" 2>/dev/null || true
  WINE_SIM_PID=
}

# The value NAME under the registry key KEY, or a failure when there is none:
# a string as it is, other types as in a .reg file (dword:00000001). reg
# query would print Chinese as question marks (the console's code page);
# an exported .reg file is UTF-16.
wine_reg_value() {
  : "${WINE_TMP:?wine_prefix_init first}"
  local file=$WINE_TMP/value.reg line
  rm -f "$file"
  wine reg export "$1" "$(wine_path "$file")" /y >/dev/null 2>&1 || return 1
  line=$(iconv -f UTF-16 -t UTF-8 "$file" | tr -d '\r' | grep -m1 -F "\"$2\"=") || return 1
  line=${line#*\"=}
  if [[ $line == \"*\" ]]; then
    line=${line:1:${#line}-2}
    line=${line//\\\"/\"}
    line=${line//\\\\/\\}
  fi
  printf '%s\n' "$line"
}

# test_installer SETUP_EXE [OLDER_SETUP_EXE]: the installer's round trip in
# the Wine prefix (made here when there is none), with its outcome on stdout
# and a failure when a check failed:
#   1. a silent install: the programs, the Start menu entry and the
#      Add/Remove programs entry are there, and an installed program runs
#      from the install folder with nothing but what the installer brought;
#   2. while the station runs, a second install stops with code 2 and leaves
#      the installed files alone;
#   3. a silent uninstall removes all of it;
#   4. with the operator's data in place (a report, results store and outbox
#      in Documents\QDV2报告, the tube file, the profile), an install over an
#      earlier one (OLDER_SETUP_EXE, or SETUP_EXE again) leaves exactly the
#      files of a fresh install, and the data as it was;
#   5. after a silent uninstall the program's files are gone, the data stays.
test_installer() {
  local setup=$1 older=${2:-$1}
  [ -n "${WINE_TMP:-}" ] || wine_prefix_init
  local started=$SECONDS
  TI_FAILURES=0

  local inst profile localdata startmenu
  inst="$(wine_folder ProgramFiles)/QDV2 Station"
  profile=$(wine_folder USERPROFILE)
  localdata=$(wine_folder LOCALAPPDATA)
  startmenu="$(wine_folder ProgramData)/Microsoft/Windows/Start Menu/Programs"
  local shortcut="$startmenu/QDV-2 自动粘度测定仪.lnk"
  local reports="$profile/Documents/QDV2报告"
  local tubes="$localdata/樾川仪器有限公司/ZELV/qdv2.sav"
  local profileKey='HKCU\Software\樾川仪器有限公司\ZELV'
  local uninstallKey='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\QDV2Station'
  local work=$WINE_TMP/installer-test
  mkdir -p "$work"

  echo "-- 1. fresh install"
  ti_install "$setup" 0
  ti_check "the station is installed" test -f "$inst/bin/zelv.exe"
  ti_check "the uninstaller is installed" test -f "$inst/uninstall.exe"
  ti_check "the Start menu entry starts the station from the desktop" \
    ti_shortcut_runs "$shortcut" 'bin\zelv.exe' --from-desktop
  ti_check "Add/Remove programs names it" \
    test "$(wine_reg_value "$uninstallKey" DisplayName)" = "QDV-2 自动粘度测定仪"
  ti_check "Add/Remove programs names the publisher" \
    test "$(wine_reg_value "$uninstallKey" Publisher)" = "樾川仪器有限公司"
  ti_check "Add/Remove programs has a version" test -n "$(wine_reg_value "$uninstallKey" DisplayVersion)"
  ti_check "Add/Remove programs can uninstall quietly" \
    ti_matches "$(wine_reg_value "$uninstallKey" QuietUninstallString)" '*uninstall.exe" /S'
  ti_check "zelv-run.exe --help runs from the install folder" ti_runs "$inst/bin/zelv-run.exe" --help
  ti_listing "$inst" >"$work/fresh.list"

  echo "-- 2. install while the station runs"
  ti_check "the station is running" ti_start_station "$inst/bin/zelv.exe"
  if [ -n "$TI_STATION_PID" ]; then
    ti_install "$setup" 2
    ti_listing "$inst" >"$work/running.list"
    ti_check "the installed files are untouched" cmp -s "$work/fresh.list" "$work/running.list"
    kill "$TI_STATION_PID" 2>/dev/null || true
    wait "$TI_STATION_PID" 2>/dev/null || true
    TI_STATION_PID=
    wine_settle || true
  fi

  echo "-- 3. uninstall"
  ti_uninstall "$inst"
  ti_check "the install folder is gone" test ! -e "$inst"
  ti_check "the Start menu entry is gone" test ! -e "$shortcut"
  ti_check "the Add/Remove programs entry is gone" ti_fails wine_reg_value "$uninstallKey" DisplayName

  echo "-- 4. install over an earlier one, with the operator's data"
  ti_install "$older" 0
  mkdir -p "$reports" "$(dirname "$tubes")"
  printf '报告 1\r\n' | iconv -f UTF-8 -t GBK >"$reports/20240101.txt"
  head -c 4096 /dev/urandom >"$reports/zelv-results.sqlite"
  head -c 2048 /dev/urandom >"$reports/zelv-results-outbox.sqlite"
  head -c 48 /dev/urandom >"$tubes"
  wine reg add "$profileKey" /v ReportsFolder /t REG_SZ /d 'QDV2报告' /f >/dev/null
  (cd / && sha256sum "$reports"/* "$tubes") >"$work/data.sums"
  ti_install "$setup" 0
  ti_listing "$inst" >"$work/upgraded.list"
  ti_check "the folder holds exactly a fresh install's files" cmp -s "$work/fresh.list" "$work/upgraded.list"
  ti_check "the operator's files are unchanged" sha256sum --quiet -c "$work/data.sums"
  ti_check "the profile is kept" test "$(wine_reg_value "$profileKey" ReportsFolder)" = 'QDV2报告'

  echo "-- 5. uninstall, keeping the data"
  ti_uninstall "$inst"
  ti_check "the install folder is gone" test ! -e "$inst"
  ti_check "the Start menu entry is gone" test ! -e "$shortcut"
  ti_check "the operator's files are unchanged" sha256sum --quiet -c "$work/data.sums"
  ti_check "the profile is kept" test "$(wine_reg_value "$profileKey" ReportsFolder)" = 'QDV2报告'

  echo "-- installer test: $TI_FAILURES failed, $((SECONDS - started)) s"
  ((TI_FAILURES == 0))
}

# The helpers of test_installer.
ti_check() {
  local what=$1
  shift
  if "$@"; then
    echo "ok   $what"
  else
    echo "FAIL $what"
    TI_FAILURES=$((TI_FAILURES + 1))
  fi
}
ti_fails() { ! "$@"; }
# ti_matches TEXT PATTERN: TEXT matches the glob PATTERN.
# shellcheck disable=SC2053
ti_matches() { [[ $1 == $2 ]]; }

# ti_install SETUP EXPECTED_CODE
ti_install() {
  local rc=0
  wine_run "$1" /S || rc=$?
  ti_check "$(basename "$1") /S ends with code $2 (got $rc)" test "$rc" = "$2"
}

# The uninstaller copies itself away and returns at once; the copy removes
# the folder. Wine's server ends when the copy has ended.
ti_uninstall() {
  local rc=0
  wine_run "$1/uninstall.exe" /S || rc=$?
  wine_settle || true
  ti_check "uninstall.exe /S ends with code 0 (got $rc)" test "$rc" = 0
}

ti_runs() {
  local rc=0
  WINE_STAGE='' wine_run "$@" >"$WINE_TMP/run.out" 2>&1 || rc=$?
  ((rc == 0)) || sed 's/^/     /' "$WINE_TMP/run.out" | head -n 20
  return "$rc"
}

# A shell link holds its target and arguments as UTF-16 text.
ti_shortcut_runs() {
  local text
  [ -f "$1" ] || return 1
  text=$(tr -d '\0' <"$1")
  [[ $text == *"$2"* && $text == *"$3"* ]]
}

# The files of a folder with their checksums, one a line.
ti_listing() {
  (cd "$1" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum)
}

# Starts the station, its pid in TI_STATION_PID, and returns once Windows
# has its program file mapped (what the installer looks for); fails if it
# ends or is not up in 60 s.
ti_start_station() {
  local exe=$1
  WINEQT_FORCE_STDERR_LOGGING=1 wine "$exe" --from-desktop >"$WINE_TMP/station.log" 2>&1 &
  TI_STATION_PID=$!
  local deadline=$((SECONDS + 60))
  until grep -qF "$(basename "$exe")" "/proc/$TI_STATION_PID/maps" 2>/dev/null; do
    if ! kill -0 "$TI_STATION_PID" 2>/dev/null || ((SECONDS > deadline)); then
      kill "$TI_STATION_PID" 2>/dev/null || true
      wait "$TI_STATION_PID" 2>/dev/null || true
      TI_STATION_PID=
      sed 's/^/     /' "$WINE_TMP/station.log" | head -n 20
      return 1
    fi
    sleep 0.2
  done
}
