#!/usr/bin/env bash
# Installs the Debian 12 packages the station needs to build, test and run.
# Does nothing when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-svg-dev libgl-dev
  libqt6sql6-sqlite libqt6sql6-psql libpq-dev postgresql libsodium-dev
  libqcustomplot-dev qt6-tools-dev qt6-l10n-tools
  qt6-httpserver-dev qt6-websockets-dev openssl python3
  libgtest-dev libbenchmark-dev clang poppler-utils
  fonts-noto-cjk fonts-dejavu-core fonts-arphic-ukai fonts-arphic-uming qt6-translations-l10n
  xvfb xauth
  chromium chromium-driver python3-selenium
  desktop-file-utils lintian
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "Some packages are missing; run this as root or install them with apt-get." >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
