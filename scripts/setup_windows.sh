#!/usr/bin/env bash
# Installs the Debian packages of the Windows builds, when any is missing: the MinGW-w64 cross
# compilers (32 and 64 bit, POSIX thread model) and wine64, which runs the 64-bit build in the
# tests on the virtual X display. They are big, so only test.sh asks for them.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

packages=(
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
  wine64 wine libgl1 libgl1-mesa-dri libxrandr2
  xvfb xauth xdotool file
)

bash "$root/scripts/install_missing.sh" "$root/build/setup-windows.log" "${packages[@]}"
