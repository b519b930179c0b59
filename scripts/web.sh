#!/usr/bin/env bash
# Builds the browser player into build-web/: build-web/web/player.html, one page with the
# program, the shaders translated for WebGL2 and the show in it, that opens from disk as from any
# static file server. Installs what it needs when missing (emscripten, glslang-tools,
# spirv-cross), and builds the content tools natively in build/ first.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
log="$root/build/setup.log"
mkdir -p "$root/build"
bash "$root/scripts/install_missing.sh" "$log" build-essential cmake ninja-build pkg-config libgl-dev libstb-dev \
  libsdl2-dev libopengl-dev libegl-dev libvorbis-dev libpng-dev emscripten glslang-tools spirv-cross
# Emscripten runs on Node.js, which may come from elsewhere than Debian: installed only when absent.
command -v node >/dev/null || bash "$root/scripts/install_missing.sh" "$log" nodejs

# The content compilers run natively; the web build takes them from build/.
if [ ! -f "$root/build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEMO_TESTS=OFF -DDEMO_BENCHMARKS=OFF \
    >"$log.configure" 2>&1 || { cat "$log.configure" >&2; echo "web: configuring build/ failed" >&2; exit 1; }
fi
# Ninja's notes that nothing needs building and its globbing check are dropped, and so are the
# translator's echo of each shader's file name; the filter passes each line on at once.
quiet() { sed -u -e '/^ninja: no work to do\.$/d' -e '/^\[[0-9]*\/[0-9]*\] Re-checking globbed directories\.\.\.$/d' -e '\#^/[^ ]*$#d'; }
cmake --build "$root/build" --target demo_host_tools | quiet

# Debian's emscripten finds its JavaScript tools (acorn) only with this.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
if [ ! -f "$root/build-web/CMakeCache.txt" ]; then
  emcmake cmake -S "$root" -B "$root/build-web" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDEMO_BACKEND=web \
    -DDEMO_TESTS=OFF -DDEMO_BENCHMARKS=OFF -DDEMO_HOST_TOOLS="$root/build" -DSTB_VORBIS_INCLUDE_DIR=/usr/include/stb \
    >"$log.web-configure" 2>&1 || { cat "$log.web-configure" >&2; echo "web: configuring build-web/ failed" >&2; exit 1; }
fi
cmake --build "$root/build-web" | quiet
echo "web: open build-web/web/player.html in a browser, or serve build-web/web/ (python3 -m http.server -d build-web/web)"
