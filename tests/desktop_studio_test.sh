#!/usr/bin/env bash
# Runs demo-studio as a maker does, on a private virtual X display with SDL's dummy audio: the
# first start draws the (draft) lighting maps into an empty cache, the second reads them back; a
# saved post pass is reloaded, a broken one is named with its line and a good save clears it; the
# transport keys are taken; Escape ends it with exit code 0. On the second start the watched
# shaders folder is moved away, which it says, and SIGHUP (a closed terminal) ends it as Escape does.
#   desktop_studio_test.sh <demo-studio> <source tree>
set -u
studio=$1
source_tree=$2
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "missing $tool (Debian: xvfb, xdotool)"; exit 1; }
done

. "$(dirname "$0")/studio_run.sh"
studio_display 1280x720
output="$work/tree/shaders/post/output.frag"
cp "$output" "$work/output.frag"

start() {
  : >"$log"
  "$studio" --windowed --size 256x144 --draft-lighting --start 70b --source "$work/tree" >"$log" 2>&1 &
  pid=$!
  wait_for "ready after" 300
}
# quit [SIGNAL]: Escape, or the signal given.
quit() {
  local window how=${1:-Escape}
  window=$(xdotool search --pid "$pid" 2>/dev/null | head -n 1)
  [ -n "$window" ] || fail "the studio has no window"
  if [ "$how" = Escape ]; then xdotool key --window "$window" Escape; else kill -"$how" "$pid"; fi
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && fail "$how did not end the studio within 10 s"
  wait "$pid"
  local status=$?
  pid=""
  [ "$status" -eq 0 ] || fail "the studio exited with $status"
}

start
grep -q "lighting maps drawn and stored" "$log" || fail "the first start did not store the lighting maps"
window=$(xdotool search --pid "$pid" 2>/dev/null | head -n 1)
for key in space h Right shift+Right Prior Next Home l space h; do xdotool key --window "$window" "$key"; done

sed 's/textureLod(color, tc, 0.).rgb/vec3(1, 0, 0)/' "$work/output.frag" >"$output"
wait_for "1 program reloaded" 30
sed 's/textureLod(color, tc, 0.).rgb/vec3(1, 0, 0) +/' "$work/output.frag" >"$output"
wait_for "shaders/post/output.frag:6" 30
cp "$work/output.frag" "$output"
wait_for "every source compiles again" 30
quit

start
grep -q "lighting maps read from the cache" "$log" || fail "the second start did not read the lighting maps back"
mv "$work/tree/shaders" "$work/shaders-away"
wait_for "$work/tree/shaders was moved away or removed" 30
mv "$work/shaders-away" "$work/tree/shaders"
quit HUP
echo "both starts, the reloads, the folder moved away, Escape and SIGHUP behaved"
