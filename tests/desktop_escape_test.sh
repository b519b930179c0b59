#!/usr/bin/env bash
# Starts the demo on a private virtual X display, waits for its window, presses Escape and
# expects the process to end with exit code 0 within a few seconds.
set -u
demo=$1
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "missing $tool (Debian: xvfb, xdotool)"; exit 1; }
done

display=""
for n in $(seq 90 140); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free X display number"; exit 1; }

log=$(mktemp)
Xvfb "$display" -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
cleanup() { kill "$xvfb" 2>/dev/null; [ -n "${demo_pid:-}" ] && kill -9 "$demo_pid" 2>/dev/null; rm -f "$log"; }
trap cleanup EXIT
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done

export DISPLAY=$display
SDL_AUDIODRIVER=${DEMO_TEST_AUDIODRIVER:-dummy} "$demo" >"$log" 2>&1 &
demo_pid=$!

# Wait until the demo has a window and has presented a few frames.
window=""
for _ in $(seq 300); do
  window=$(xdotool search --pid "$demo_pid" 2>/dev/null | head -n 1)
  [ -n "$window" ] && break
  kill -0 "$demo_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$window" ]; then
  echo "the demo opened no window"; cat "$log"; exit 1
fi
sleep 2
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key --window "$window" Escape
xdotool key Escape

for _ in $(seq 100); do
  kill -0 "$demo_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$demo_pid" 2>/dev/null; then
  echo "the demo was still running 10 s after Escape"; cat "$log"; exit 1
fi
wait "$demo_pid"
status=$?
demo_pid=""
cat "$log"
if [ "$status" -ne 0 ]; then echo "the demo exited with $status"; exit 1; fi
echo "the demo ended on Escape with exit code 0"
