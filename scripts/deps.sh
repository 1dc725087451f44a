#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing need.
# Safe to run again: apt-get only adds what is missing.
set -euo pipefail
packages=(
  # build
  cmake g++ make pkg-config git
  qt6-base-dev qt6-declarative-dev qt6-webengine-dev qt6-webchannel-dev libqt6webenginecore6-bin
  libgl-dev libcurl4-openssl-dev nlohmann-json3-dev libsodium-dev libbrotli-dev
  libicu-dev libpng-dev libgtest-dev libgmock-dev
  # run
  xz-utils tar coreutils xdg-utils lsof procps fonts-noto-cjk ca-certificates
  # test
  xvfb xdotool x11-utils python3 python3-xlib imagemagick minisign openssl curl
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends "${missing[@]}"
