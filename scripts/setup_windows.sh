#!/usr/bin/env bash
# Installs the Debian packages of the Windows builds, when any is missing: the MinGW-w64 cross
# compilers (32 and 64 bit, POSIX thread model), wine64 for the 64-bit build and wine32 with the
# 32-bit GL from Debian's i386 architecture for the 32-bit one (the kernel runs IA32 code; both
# run under the one wine64 loader and prefix), the tools of the tests on the virtual X display,
# and what scripts/release.sh packs with. They are big, so only test.sh asks for them.
#
# Multiarch keeps the amd64 and i386 copies of a library at one version, so the first install of
# the i386 packages may upgrade some amd64 libraries by a point release; `apt-get install -s
# --no-install-recommends wine32:i386 libgl1:i386 libgl1-mesa-dri:i386` shows beforehand what
# would change.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

packages=(
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
  wine64 wine libgl1 libgl1-mesa-dri libxrandr2
  wine32:i386 libgl1:i386 libgl1-mesa-dri:i386
  xvfb xauth xdotool file
  zip unzip
)

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "setup: adding Debian's i386 architecture (the 32-bit wine and GL come from it)"
  $sudo dpkg --add-architecture i386
fi
bash "$root/scripts/install_missing.sh" "$root/build/setup-windows.log" "${packages[@]}"
