#!/usr/bin/env bash
# The browser player's tests: builds it (scripts/web.sh), then in Debian's chromium, headless on
# its software WebGL2 (and the stills, the play read from the canvas, the no-sound path and the
# address in Debian's firefox-esr, headed on a virtual display): stills from the middle of every section at 256x144 with the quick
# lighting maps must agree with the native ones within 25 dB PSNR; the show plays at 320x180
# and what the screen shows (every composited frame, matched to native stills) keeps to what
# the speakers play (an analyser beside the output, found in the music), a hidden tab holds both,
# Escape ends it; a browser that does not start the sound gets one sentence and the show in
# silence, and the sound takes over when it starts; a malformed address, a refused size and no
# WebGL get a sentence each. Needs the native tests' build (scripts/setup.sh tests) for the
# reference stills. Everything it and the programs it starts write stays in build/.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
least_psnr=25

work="$root/build/tests/scratch/web"
rm -rf "$work"
mkdir -p "$work/native" "$work/browser" "$work/beats" "$work/home"
# A home of the run's own: the browsers' profiles and caches, Mesa's shader cache, npm's cache
# and logs, and the sound server's files go there, not to the user's.
export HOME="$work/home" XDG_CACHE_HOME="$work/home/.cache" XDG_CONFIG_HOME="$work/home/.config" \
  XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/home/.run" TMPDIR="$work/home/.tmp" \
  npm_config_cache="$root/build/npm-cache" npm_config_update_notifier=false PULSE_RUNTIME_PATH="$work/home/.run/pulse"
mkdir -p "$XDG_RUNTIME_DIR" "$TMPDIR"
chmod 700 "$XDG_RUNTIME_DIR"
bash "$root/scripts/web.sh"
bash "$root/scripts/install_missing.sh" "$root/build/setup.log" chromium firefox-esr xvfb xauth
# Node.js and npm may come from elsewhere than Debian (their packages would clash): only when absent.
command -v npm >/dev/null || bash "$root/scripts/install_missing.sh" "$root/build/setup.log" nodejs npm
(cd "$root/tests/web" && npm ci --no-audit --no-fund --loglevel=error)

page="$root/build-web/web/player.html"
mapfile -t times < <(awk '$1 == "section" { print $3 + int(($4 - $3) / 2) }' "$root/build/audio/music_cues.txt")
"$root/build/tests/show_stills" "$work/native" 256 144 --frame "${times[@]}" >/dev/null
# What the play test matches the screen against: a still every eighth of a beat from the end of the
# count-in to past the cut at 68.
until_beat=72
"$root/build/tests/show_stills" "$work/beats" 320 180 --frame $(seq 4000 125 $((until_beat * 1000))) >/dev/null
browser_test() { node "$root/tests/web/browser_test.mjs" "$@"; }
browser_test chromium stills "$page" "$work/browser" 256x144 "${times[@]}"
"$root/build/tests/picture_compare" "$work/browser" "$work/native" "$least_psnr"
browser_test chromium play "$page" "$work/beats" "$until_beat"
browser_test chromium silent "$page"
browser_test chromium address "$page"
browser_test chromium nowebgl "$page"
# Firefox has WebGL2 here only headed: on a virtual display of its own, without a sound server.
firefox_test() { xvfb-run -a -s "-screen 0 1280x720x24" node "$root/tests/web/browser_test.mjs" firefox "$@"; }
mkdir -p "$work/firefox"
firefox_test stills "$page" "$work/firefox" 256x144 "${times[@]}"
"$root/build/tests/picture_compare" "$work/firefox" "$work/native" "$least_psnr"
firefox_test play "$page" "$work/beats" "$until_beat"
firefox_test silent "$page"
firefox_test address "$page"
echo "test_web: the browser player passed"
