#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing, then
# configures and builds the project in build/. Sourced by play.sh and test.sh.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

packages=(
  build-essential cmake ninja-build pkg-config git
  libsdl2-dev libopengl-dev libegl-dev libegl1-mesa-dev libgl-dev mesa-common-dev libgl1-mesa-dri libegl-mesa0
  libstb-dev libvorbis-dev libpng-dev ffmpeg
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool
)

bash "$root/scripts/install_missing.sh" "${packages[@]}"

cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build"
