#!/usr/bin/env bash
# Installs every Debian package Vesperon needs to build, run and test.
# Packages that are already installed are skipped, so running it again is cheap.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  clang-14 libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-webengine-dev qt6-pdf-dev qt6-svg-dev
  qtkeychain-qt6-dev libqrencode-dev libpugixml-dev libbenchmark-dev libavformat-dev
  libfontconfig-dev libxcb1-dev libtag1-dev fonts-noto-cjk
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
  gnome-keyring dbus xvfb
  qt6-declarative-dev qml6-module-qtquick qml6-module-qtmultimedia gstreamer1.0-tools xauth libgl1-mesa-dri
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "deps: all ${#packages[@]} packages are installed."
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  sudo_cmd=()
elif command -v sudo >/dev/null 2>&1; then
  sudo_cmd=(sudo)
else
  echo "deps: these packages are missing: ${missing[*]}" >&2
  echo "deps: installing them needs root. Run this script as root or install sudo." >&2
  exit 1
fi

echo "deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
