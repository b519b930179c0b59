#!/usr/bin/env bash
# Builds everything (installing what is missing, the Windows cross compilers and wine included)
# and runs every test: the CTest suite and the browser tests both run whatever the other gives,
# and the end says how each stage went; the exit status is non-zero when any failed.
#
# What the stages write for themselves (a home folder, caches, npm's cache, the settings and
# runtime folders of Chromium, PulseAudio and wine, temporary files) goes into build/scratch,
# never into the user's home or /tmp.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
scratch=$root/build/scratch
mkdir -p "$scratch/home/.config" "$scratch/home/.local/share" "$scratch/cache" "$scratch/tmp" "$scratch/npm" "$scratch/runtime"
chmod 700 "$scratch/runtime"
export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/.config XDG_DATA_HOME=$scratch/home/.local/share
export XDG_CACHE_HOME=$scratch/cache MESA_SHADER_CACHE_DIR=$scratch/cache/mesa_shader_cache
export XDG_RUNTIME_DIR=$scratch/runtime TMPDIR=$scratch/tmp npm_config_cache=$scratch/npm PARALLEL_HOME=$scratch/home/.parallel
export WINEDLLOVERRIDES=winemenubuilder.exe=d

# Building is the one stage the others need: without it there is nothing to test.
bash "$root/scripts/setup.sh" tests || { echo "test: building failed (see above); nothing was tested" >&2; exit 1; }
bash "$root/scripts/setup_windows.sh" || { echo "test: building for Windows failed (see above); nothing was tested" >&2; exit 1; }

results=()
failed=0
stage() {
  local name=$1
  shift
  if "$@"; then
    results+=("$name: passed")
  else
    results+=("$name: FAILED (exit $?)")
    failed=1
  fi
}
stage "ctest" bash -c 'cd "$1/build" && shift && ctest --output-on-failure --timeout 600 "$@"' ctest "$root" "$@"
stage "browser tests (scripts/test_web.sh)" bash "$root/scripts/test_web.sh"

for result in "${results[@]}"; do echo "test: $result" >&2; done
exit $failed
