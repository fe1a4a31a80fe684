#!/usr/bin/env bash
# Installs the Debian 12 packages the project builds, runs and tests with; only what is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache clang libclang-rt-14-dev clang-format
  clang-tidy git
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libqt6opengl6-dev qt6-charts-dev qt6-qpa-plugins libqt6svg6 libx11-dev
  libsodium-dev nlohmann-json3-dev libsystemd-dev libnl-3-dev libnl-genl-3-dev
  xvfb xauth x11-utils xdotool imagemagick valgrind icewm
  groff-base dbus-daemon desktop-file-utils appstream librsvg2-bin
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
