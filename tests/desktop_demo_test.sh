#!/usr/bin/env bash
# Runs the real demo on the desktop backend.
#   desktop_demo_test.sh <demo> escape      on a private virtual X display: wait for the window,
#                                           press Escape, expect exit code 0 within a few seconds
#   desktop_demo_test.sh <demo> no-display  without any display: expect a clear message and a
#                                           non-zero exit, not an invisible endless run
#   desktop_demo_test.sh <demo> dead-display  DISPLAY names a display no X server serves: expect
#                                           one line naming it and asking whether its server runs
#   desktop_demo_test.sh <demo> old-gl      on a virtual display whose GL is capped below 4.3:
#                                           expect a clear message and a non-zero exit
#   desktop_demo_test.sh <demo> small-screen on a 1024x576 display that cannot take 1280x720:
#                                           the window covers the screen exactly, Escape ends it
#   desktop_demo_test.sh <demo> closed-streams  started with stdin, stdout and stderr closed:
#                                           Escape still ends it with exit code 0
#   desktop_demo_test.sh <demo> sigterm     SIGTERM while loading ends it within 10 s with 0
#   desktop_demo_test.sh <demo> sighup      SIGHUP (a closed terminal) the same
#   desktop_demo_test.sh <demo> help        --help without a display: what it does and its keys on
#                                           stdout, exit 0; to a full or closed stdout: one line,
#                                           exit 1; an unknown option: one line, exit 2
set -u
demo=$1
case_name=${2:-escape}

# Runs the demo with a time limit; passes when it fails with a message containing $1.
expect_failure() {
  local expected=$1; shift
  local out status
  out=$(timeout 20 "$@" 2>&1); status=$?
  echo "$out"
  if [ "$status" -eq 124 ]; then echo "the demo was still running after 20 s"; exit 1; fi
  if [ "$status" -eq 0 ]; then echo "the demo exited with 0 although it could not run"; exit 1; fi
  if ! grep -q -- "$expected" <<<"$out"; then echo "the message does not mention '$expected'"; exit 1; fi
  echo "the demo failed as it should, with exit code $status"
  exit 0
}

if [ "$case_name" = help ]; then
  out=$(timeout 20 env -u DISPLAY -u WAYLAND_DISPLAY "$demo" --help 2>&1); status=$?
  [ "$status" -eq 0 ] || { echo "demo --help exited with $status: $out"; exit 1; }
  grep -q "Escape ends the show" <<<"$out" || { echo "no keys in the help: $out"; exit 1; }
  ! grep -qi "display" <<<"$out" || { echo "demo --help looked for a display: $out"; exit 1; }
  out=$(timeout 20 env -u DISPLAY -u WAYLAND_DISPLAY "$demo" --fullscreen 2>&1); status=$?
  [ "$status" -eq 2 ] || { echo "an unknown option exited with $status: $out"; exit 1; }
  [ "$out" = "demo: unknown option --fullscreen; the demo takes none but --help" ] || { echo "unexpected: $out"; exit 1; }
  for redirect in /dev/full closed; do
    if [ $redirect = closed ]; then out=$("$demo" --help 2>&1 >&-); else out=$("$demo" --help 2>&1 >/dev/full); fi
    status=$?
    [ "$status" -eq 1 ] || { echo "demo --help to $redirect stdout exited with $status: $out"; exit 1; }
    [[ $out == "demo: could not write to the standard output ("*")"* ]] && [ "$(wc -l <<<"$out")" -eq 1 ] ||
      { echo "demo --help to $redirect stdout said: $out"; exit 1; }
  done
  echo "demo --help and an unknown option as expected"
  exit 0
fi
if [ "$case_name" = no-display ]; then
  expect_failure "no display found" env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy "$demo"
fi
if [ "$case_name" = dead-display ]; then
  number=77
  while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do number=$((number + 1)); done
  out=$(timeout 20 env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:$number SDL_AUDIODRIVER=dummy "$demo" 2>&1)
  [ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] || { echo "more than one line:"; echo "$out"; exit 1; }
  expect_failure "the display :$number could not be opened: is its X server running?" \
    env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:$number SDL_AUDIODRIVER=dummy "$demo"
fi
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "missing $tool (Debian: xvfb, xdotool)"; exit 1; }
done

log=$(mktemp)
screen=1280x720
[ "$case_name" = small-screen ] && screen=1024x576
. "$(dirname "$0")/virtual_display.sh"
cleanup() { [ -n "${demo_pid:-}" ] && kill -9 "$demo_pid" 2>/dev/null; stop_virtual_display; rm -f "$log"; }
trap cleanup EXIT
start_virtual_display "$screen"
if [ "$case_name" = old-gl ]; then
  expect_failure "OpenGL 4.3" env MESA_GL_VERSION_OVERRIDE=4.2COMPAT SDL_AUDIODRIVER=dummy "$demo"
fi
if [ "$case_name" = closed-streams ]; then
  SDL_AUDIODRIVER=dummy "$demo" <&- >&- 2>&- &
else
  SDL_AUDIODRIVER=${DEMO_TEST_AUDIODRIVER:-dummy} "$demo" >"$log" 2>&1 &
fi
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
  if kill -0 "$demo_pid" 2>/dev/null; then echo "the demo opened no window within 30 s"
  else wait "$demo_pid"; echo "the demo ended with exit code $? before it opened a window"; demo_pid=""; fi
  cat "$log"; exit 1
fi
# The title is set right after the window opens (on a small screen, after a first window that
# tried the mode change has gone).
titled=""
for _ in $(seq 50); do
  titled=$(xdotool search --pid "$demo_pid" --name '^Figure in the Lattice$' 2>/dev/null | head -n 1)
  [ -n "$titled" ] && break
  sleep 0.1
done
if [ -z "$titled" ]; then echo "no window of the demo is titled 'Figure in the Lattice'"; cat "$log"; exit 1; fi
window=$titled
if [ "$case_name" = small-screen ]; then
  sleep 1
  geometry=$(xdotool getwindowgeometry "$window" | tr -d ' ' | tr '\n' ' ')
  case "$geometry" in
    *Position:0,0*Geometry:1024x576*) echo "the window covers the 1024x576 screen: $geometry" ;;
    *) echo "the window does not fit the screen: $geometry"; exit 1 ;;
  esac
fi
if [ "$case_name" = sigterm ] || [ "$case_name" = sighup ]; then
  signal=${case_name#sig}
  signal=${signal^^}
  sleep 1
  kill -"$signal" "$demo_pid"
  for _ in $(seq 100); do kill -0 "$demo_pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$demo_pid" 2>/dev/null; then echo "the demo was still running 10 s after SIG$signal"; cat "$log"; exit 1; fi
  wait "$demo_pid"; status=$?; demo_pid=""
  cat "$log"
  [ "$status" -eq 0 ] || { echo "the demo exited with $status after SIG$signal"; exit 1; }
  echo "the demo ended on SIG$signal with exit code 0"
  exit 0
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
