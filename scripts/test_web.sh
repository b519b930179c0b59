#!/usr/bin/env bash
# The browser player's tests: builds it (scripts/web.sh), then in Debian's chromium, headless on
# its software WebGL2: stills from the middle of every section at 256x144 with the quick
# lighting maps must agree with the native ones within 25 dB PSNR; the show plays with its
# music's position on the audio clock and Escape ends it; without WebGL the page says so in one
# sentence. Needs the native tests' build (scripts/setup.sh tests) for the reference stills.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
least_psnr=25
bash "$root/scripts/web.sh"
bash "$root/scripts/install_missing.sh" "$root/build/setup.log" chromium
# Node.js and npm may come from elsewhere than Debian (their packages would clash): only when absent.
command -v npm >/dev/null || bash "$root/scripts/install_missing.sh" "$root/build/setup.log" nodejs npm
(cd "$root/tests/web" && npm ci --no-audit --no-fund --loglevel=error)

page="$root/build-web/web/player.html"
work="$root/build/tests/scratch/web"
rm -rf "$work"
mkdir -p "$work/native" "$work/browser"
mapfile -t times < <(awk '$1 == "section" { print $3 + int(($4 - $3) / 2) }' "$root/build/audio/music_cues.txt")
"$root/build/tests/show_stills" "$work/native" 256 144 --frame "${times[@]}" >/dev/null
browser_test() { node "$root/tests/web/browser_test.mjs" "$@"; }
browser_test stills "$page" "$work/browser" 256x144 "${times[@]}"
"$root/build/tests/picture_compare" "$work/browser" "$work/native" "$least_psnr"
browser_test play "$page" 5
browser_test nowebgl "$page"
echo "test_web: the browser player passed"
