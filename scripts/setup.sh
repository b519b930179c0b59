#!/usr/bin/env bash
# setup.sh [play | farm | tests]: installs the Debian packages that use needs, when any is
# missing, then configures and builds what it needs in build/.
#   play   the demo: its compilers and libraries; builds the demo alone (play.sh)
#   farm   the same and capture with what the render farm uses: ffmpeg, GNU parallel, the ssh
#          client and rsync; builds capture too (every host of scripts/render_farm.sh)
#   tests  everything the tests use as well (test.sh, the default): GoogleTest and Google
#          Benchmark, a virtual X display and xdotool, the ssh server the farm test starts on a
#          port of its own, glslang-tools and Mesa's Vulkan drivers; builds everything
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
use=${1:-tests}

play_packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libopengl-dev libegl-dev libegl1-mesa-dev libgl-dev mesa-common-dev libgl1-mesa-dri libegl-mesa0
  libstb-dev libvorbis-dev libpng-dev
)
farm_packages=(ffmpeg parallel openssh-client rsync)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool
  openssh-server glslang-tools mesa-vulkan-drivers
)
case $use in
  play) packages=("${play_packages[@]}") targets=(demo) options=(-DDEMO_TESTS=OFF -DDEMO_BENCHMARKS=OFF) ;;
  farm) packages=("${play_packages[@]}" "${farm_packages[@]}") targets=(demo capture) options=(-DDEMO_TESTS=OFF -DDEMO_BENCHMARKS=OFF) ;;
  tests) packages=("${play_packages[@]}" "${farm_packages[@]}" "${test_packages[@]}") targets=() options=(-DDEMO_TESTS=ON -DDEMO_BENCHMARKS=ON) ;;
  *) echo "usage: scripts/setup.sh [play | farm | tests]" >&2; exit 2 ;;
esac

log="$root/build/setup.log"
mkdir -p "$root/build"
# The farm test runs an sshd of its own on a loopback port; installing the server must not start
# one for the whole machine, nor at its next boot. Debian's ssh service does not run while this
# file exists (remove it to serve ssh).
if [ "$use" = tests ] && ! dpkg-query -W -f='${Status}' openssh-server 2>/dev/null | grep -q "install ok installed"; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo mkdir -p /etc/ssh
  $sudo touch /etc/ssh/sshd_not_to_be_run
fi
bash "$root/scripts/install_missing.sh" "$log" "${packages[@]}"

# Configuring and building print only what matters: errors, and progress while there is work.
# Ninja's notes that nothing needs building (its globbing check, "no work to do") are dropped, and
# the filter passes each line on at once, so a long build shows its progress as it goes. A build
# tree set up for the tests keeps them when the demo alone is built in it.
if [ "$use" != tests ] && [ -f "$root/build/CMakeCache.txt" ]; then options=(); fi
if ! cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >"$log.configure" 2>&1; then
  cat "$log.configure" >&2
  echo "setup: configuring the build failed (the output above is also in $log.configure)" >&2
  exit 1
fi
target_options=()
[ ${#targets[@]} -eq 0 ] || target_options=(--target "${targets[@]}")
cmake --build "$root/build" "${target_options[@]}" | sed -u -e '/^ninja: no work to do\.$/d' -e '/^\[[0-9]*\/[0-9]*\] Re-checking globbed directories\.\.\.$/d'
