#!/usr/bin/env bash
# Makes the Debian package from a build folder and checks what a lab would
# install: the five programs and nothing else built for the tests, stripped;
# the desktop entry, the icons at their sizes, the guide and the documents;
# the control fields; desktop-file-validate clean and lintian without errors.
#
#   check_package.sh BUILD_DIR SOURCE_DIR PACKAGE VERSION
set -euo pipefail
build=$1 source=$2 package=$3 version=$4

for tool in cpack dpkg-deb desktop-file-validate lintian readelf; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (scripts/deps.sh installs it)"
    exit 77
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Into a folder of its own, so a package the developer made is left alone.
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAIL: cpack could not make the package"
  exit 1
fi
debs=("$work"/out/*.deb)
if [ "${#debs[@]}" -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  ls -l "$work/out"
  echo "FAIL: cpack did not make one .deb"
  exit 1
fi
deb=${debs[0]}
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "${package}_${version}_${arch}.deb" ] ||
  fail "package file named $(basename "$deb")"

# The control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = "$package" ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Section)" = science ] || fail "Section: $(field Section)"
depends=$(field Depends)
# libqt6core6 comes from dpkg-shlibdeps; the others are loaded at run time.
for need in libqt6core6 libqt6widgets6 libqt6serialport6 libqt6sql6-sqlite fonts-arphic-uming \
  fonts-arphic-ukai fonts-noto-cjk qt6-translations-l10n; do
  grep -Eq "(^|, )$need( |,|$)" <<<"$depends" || fail "Depends lacks $need: $depends"
done
grep -q libqt6sql6-psql <<<"$(field Recommends)" || fail "Recommends lacks libqt6sql6-psql"
grep -q "dialout group" <<<"$(field Description)" || fail "the description does not name the dialout group"

# Exactly these files, nothing built for the tests or the benchmarks.
expected="./usr/bin/qdv2-sim
./usr/bin/zelv
./usr/bin/zelv-calc
./usr/bin/zelv-lab
./usr/bin/zelv-results
./usr/bin/zelv-run
./usr/lib/systemd/system/zelv-lab.service
./usr/lib/zelv/zelv-charts.so
./usr/share/applications/zelv.desktop
./usr/share/doc/$package/README.md
./usr/share/doc/$package/changelog.gz
./usr/share/doc/$package/copyright
./usr/share/doc/$package/help.txt
./usr/share/doc/$package/help_en.txt
./usr/share/icons/hicolor/128x128/apps/zelv.png
./usr/share/icons/hicolor/16x16/apps/zelv.png
./usr/share/icons/hicolor/256x256/apps/zelv.png
./usr/share/icons/hicolor/32x32/apps/zelv.png
./usr/share/icons/hicolor/48x48/apps/zelv.png
./usr/share/icons/hicolor/64x64/apps/zelv.png
./usr/share/icons/hicolor/scalable/apps/zelv.svg
./usr/share/man/man1/qdv2-sim.1.gz
./usr/share/man/man1/zelv-calc.1.gz
./usr/share/man/man1/zelv-lab.1.gz
./usr/share/man/man1/zelv-results.1.gz
./usr/share/man/man1/zelv-run.1.gz
./usr/share/man/man1/zelv.1.gz
./usr/share/$package/help.txt
./usr/share/$package/help_en.txt"
listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | LC_ALL=C sort)
if [ "$listed" != "$(LC_ALL=C sort <<<"$expected")" ]; then
  fail "the package holds other files than expected"
  diff <(LC_ALL=C sort <<<"$expected") <(echo "$listed") || true
fi

root=$work/root
dpkg-deb -x "$deb" "$root"

for program in zelv zelv-run zelv-results zelv-calc zelv-lab qdv2-sim; do
  file=$root/usr/bin/$program
  [ -x "$file" ] || { fail "$program is not executable"; continue; }
  if readelf -S "$file" | grep -Eq '\.(symtab|debug_info)'; then
    fail "$program is not stripped"
  fi
done
# The chart module the station loads from ../lib/zelv, stripped like the
# programs, with every symbol it needs in the libraries it names.
module=$root/usr/lib/zelv/zelv-charts.so
if readelf -S "$module" | grep -Eq '\.(symtab|debug_info)'; then
  fail "zelv-charts.so is not stripped"
fi
if LD_LIBRARY_PATH= ldd -r "$module" 2>&1 | grep -q "undefined symbol"; then
  fail "zelv-charts.so has undefined symbols"
fi
# A stripped program still runs.
"$root/usr/bin/zelv-calc" --help >/dev/null || fail "the packaged zelv-calc does not run"

desktop=$root/usr/share/applications/zelv.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate finds fault with zelv.desktop"
grep -qx 'Exec=zelv --from-desktop' "$desktop" || fail "the desktop entry does not start zelv --from-desktop"
grep -qx 'Icon=zelv' "$desktop" || fail "the desktop entry names another icon"
for key in 'Name' 'Name\[zh_CN\]' 'GenericName' 'GenericName\[zh_CN\]' 'Comment' 'Comment\[zh_CN\]'; do
  grep -q "^$key=." "$desktop" || fail "the desktop entry has no $key"
done

# Each PNG is as large as its folder says: width and height from the header.
for size in 16 32 48 64 128 256; do
  png=$root/usr/share/icons/hicolor/${size}x${size}/apps/zelv.png
  read -r width height < <(od -An -tu1 -j16 -N8 "$png" |
    awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [ "$width" = "$size" ] && [ "$height" = "$size" ] ||
    fail "the ${size}x${size} icon is ${width}x${height}"
done

cmp -s "$source/data/help.txt" "$root/usr/share/$package/help.txt" ||
  fail "the installed guide is not data/help.txt"
cmp -s "$source/data/help_en.txt" "$root/usr/share/$package/help_en.txt" ||
  fail "the installed English guide is not data/help_en.txt"
gzip -t "$root/usr/share/doc/$package/changelog.gz" || fail "changelog.gz is no gzip file"

# zelv-lab's service: a unit systemd reads, not enabled by the package.
unit=$root/usr/lib/systemd/system/zelv-lab.service
grep -qx 'ExecStart=/usr/bin/zelv-lab $ZELV_LAB_OPTIONS' "$unit" || fail "zelv-lab.service starts another program"
grep -qx 'DynamicUser=yes' "$unit" || fail "zelv-lab.service runs as a fixed user"
if command -v systemd-analyze >/dev/null; then
  # It looks for the program where it is installed, not in the unpacked package.
  verdict=$(systemd-analyze verify --man=no "$unit" 2>&1 |
    grep -v "Command /usr/bin/zelv-lab is not executable" || true)
  [ -z "$verdict" ] || fail "systemd-analyze finds fault with zelv-lab.service: $verdict"
fi
dpkg-deb -e "$deb" "$work/control"
if grep -lE 'systemctl|deb-systemd|zelv-lab' "$work/control"/{preinst,postinst,prerm,postrm} 2>/dev/null; then
  fail "a maintainer script of the package touches the service: it must stay disabled"
fi

lintian --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || true
cat "$work/lintian.log"
if grep -q '^E:' "$work/lintian.log"; then
  fail "lintian reports errors"
fi

if ((failures)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "package $(basename "$deb") passed"
