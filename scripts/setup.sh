#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing, then
# configures and builds the project in build/. Run by play.sh and test.sh.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

packages=(
  build-essential cmake ninja-build pkg-config git
  libsdl2-dev libopengl-dev libegl-dev libegl1-mesa-dev libgl-dev mesa-common-dev libgl1-mesa-dri libegl-mesa0
  libstb-dev libvorbis-dev libpng-dev ffmpeg
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool
  glslang-tools mesa-vulkan-drivers
  parallel openssh-server openssh-client rsync
)

log="$root/build/setup.log"
mkdir -p "$root/build"
bash "$root/scripts/install_missing.sh" "$log" "${packages[@]}"

# Configuring and building print only what matters: errors, and progress while there is work.
# Ninja's notes that nothing needs building (its globbing check, "no work to do") are dropped, and
# the filter passes each line on at once, so a long build shows its progress as it goes.
if ! cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$log.configure" 2>&1; then
  cat "$log.configure" >&2
  echo "setup: configuring the build failed (the output above is also in $log.configure)" >&2
  exit 1
fi
cmake --build "$root/build" | sed -u -e '/^ninja: no work to do\.$/d' -e '/^\[[0-9]*\/[0-9]*\] Re-checking globbed directories\.\.\.$/d'
