#!/usr/bin/env bash
# The studio's track view as a maker uses it, on a private virtual X display: the view opened,
# the cursor moved to a key, a value typed and saved with keys (xdotool); the saved timeline
# differs from the original in exactly that key's line, and the picture drawn next shows the new
# value (a brighter exposure).
#   desktop_track_view_test.sh <demo-studio> <source tree>
set -u
studio=$1
source_tree=$2
for tool in Xvfb xdotool ffmpeg; do
  command -v "$tool" >/dev/null || { echo "missing $tool (Debian: xvfb, xdotool, ffmpeg)"; exit 1; }
done

. "$(dirname "$0")/studio_run.sh"
size=320x180
studio_display $size
timeline="$work/tree/content/timeline/show.timeline"
cp "$timeline" "$work/original.timeline"

# The mean brightness (0-255) of the picture's right half, which the track view leaves uncovered.
brightness() {
  ffmpeg -loglevel error -f x11grab -video_size $size -i "$DISPLAY" -frames:v 1 \
    -vf "crop=iw/2:ih:iw/2:0,signalstats,metadata=print:file=-" -f null - 2>/dev/null |
    sed -n 's/.*signalstats.YAVG=\([0-9.]*\).*/\1/p' | head -n 1
}

# The key edited: the exposure at the drop's first beat (68), the first key of its clip, set to -1.
read -r key_line old_value < <(awk '
  /^param / { inside = ($2 == "camera_exposure_qx_float") }
  inside && $1 == "clip" { at68 = ($2 == "68000" || $2 == "68000mb" || $2 == "68b") }
  inside && at68 && $1 == "key" && ($2 == "0" || $2 == "0b" || $2 == "0mb") { print NR, $3; exit }' "$work/original.timeline")
[ -n "${key_line:-}" ] || fail "the show's timeline has no exposure clip starting at 68 beats with a key at its start"
awk -v v="$old_value" 'BEGIN { exit !(v < -2) }' || fail "the exposure at 68 beats is $old_value; this test raises a darker one to -1"

"$studio" --windowed --size $size --draft-lighting --start 70b --tracks camera_exposure_qx_float \
  --source "$work/tree" >"$log" 2>&1 &
pid=$!
wait_for "ready after" 300
window=$(xdotool search --pid "$pid" 2>/dev/null | head -n 1)
[ -n "$window" ] || fail "the studio has no window"
press() { for key in "$@"; do xdotool key --window "$window" "$key"; done; }

# Paused, the view open, the cursor at the start and then 17 bars (68 beats) on: the playhead follows.
press space t Home
for _ in $(seq 17); do press Next; done
sleep 2
before=$(brightness)
press minus 1 Return
wait_for "key set; the timeline compiled" 30
press ctrl+s
wait_for "demo-studio: saved" 30
sleep 2
after=$(brightness)

changed=$(diff "$work/original.timeline" "$timeline" | grep -c '^[<>]')
[ "$changed" -eq 2 ] || { diff "$work/original.timeline" "$timeline"; fail "the save changed more than one line"; }
[ "$(sed -n "${key_line}p" "$timeline" | awk '{ print $1, $2, $3 }')" = "key 0 -1" ] || fail "line $key_line is '$(sed -n "${key_line}p" "$timeline")', not the edited key"
[ -n "$before" ] && [ -n "$after" ] || fail "no brightness read from the screen"
awk -v b="$before" -v a="$after" 'BEGIN { exit !(a > b + 5) }' ||
  fail "the picture did not brighten with the exposure raised from $old_value to -1 (brightness $before, then $after)"

press Escape
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "Escape did not end the studio within 10 s"
wait "$pid"
status=$?
pid=""
[ "$status" -eq 0 ] || fail "the studio exited with $status"
echo "the track view set the key, saved exactly its line (brightness $before, then $after)"
