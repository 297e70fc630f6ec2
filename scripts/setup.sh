#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (only those missing), then
# configures and builds the program and its tests in build/. Works in the repository's
# folder (REPO_DIR); the folder the script was run from is kept in START_DIR.
set -euo pipefail
START_DIR=$PWD
cd "$(dirname "$0")/.."
REPO_DIR=$PWD

PACKAGES=(cmake g++ pkgconf ninja-build qt6-base-dev qt6-charts-dev libqt6opengl6-dev
  qt6-connectivity-dev qt6-multimedia-dev libxkbcommon-dev libbluetooth-dev libgtest-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good fonts-dejavu-core xvfb xauth dbus
  python3-dbusmock python3-pytest)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi

build() {  # build DIR [cmake options...]
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" --parallel "$(nproc)"
}
