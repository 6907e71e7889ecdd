#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the game, the tests and the fuzz targets need.
set -euo pipefail
PKGS=(
  build-essential cmake pkg-config git python3
  libsdl2-dev libsdl2-image-dev
  zlib1g-dev libzip-dev
  libtomlplusplus-dev libcereal-dev libxxhash-dev
  libenet-dev libnice-dev libglib2.0-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb x11-apps imagemagick xdotool openbox
  clang libclang-rt-14-dev
  g++-multilib
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
