#!/usr/bin/env bash
# The Windows builds, from the native build's tests.
#   win32_wine_test.sh build <source dir> <native build dir> <i686|x86_64> <build dir>
#       cross-builds the engine, demo.exe and the smoke program with MinGW-w64 and checks that
#       demo.exe is a Windows executable of that architecture
#   win32_wine_test.sh prefix <wine prefix>
#       makes the wine prefix the runs share (about 15 s), again when it was made before wine32
#       was installed and so cannot run 32-bit programs
#   win32_wine_test.sh smoke <wine prefix> <win32_smoke.exe> <screen WxH> [null-audio-device]
#       runs the smoke program under wine on a private virtual X display of that size (one
#       larger than 1280 x 720 has no such mode to switch to); it presses Escape itself. Wine
#       finds no audio device on a machine without a sound card, so the smoke program
#       takes the silent fallback; with null-audio-device alsa-lib offers its null output as the
#       default device and waveOut plays into it.
#   win32_wine_test.sh demo <wine prefix> <demo.exe> <show_stills> <screenshot_match>
#       runs the real demo there: its window must cover the screen; once the show has started
#       (the screen goes from the loading bar to black), a screenshot 5 s on must match the native
#       still of one of the beats it can be showing (4 before to 6 after) within 40 dB PSNR
#       (show_stills draws them, screenshot_match compares); then Escape, and exit code 0
#   win32_wine_test.sh studio <wine prefix> <demo-studio.exe> <source dir> <options>...
#       runs demo-studio with these options (a window of --size WxH is expected) on a copy of the
#       source tree's shaders and timeline, waits for the window titled demo-studio and for frames
#       shown in it (wine's trace of SwapBuffers), saves a post pass again and waits for the
#       reload, presses Escape, expects exit code 0
#   win32_wine_test.sh old-gl <wine prefix> <demo.exe>
#       runs the demo on a GL capped below 4.3: expects the failure in a message box (closed
#       with Enter) and on stderr, and a non-zero exit
# Both builds run under the one wine64 loader and prefix: wine32 (Debian's i386 architecture)
# runs the 32-bit one, the kernel running its IA32 code.
set -u
mode=$1
shift

wine_loader=/usr/lib/wine/wine64
for tool in "$wine_loader" Xvfb xdotool file; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run bash scripts/setup_windows.sh"; exit 1; }
done

if [ "$mode" = build ]; then
  source_dir=$1 native=$2 arch=$3 out=$4
  command -v "$arch-w64-mingw32-g++-posix" >/dev/null || { echo "missing the MinGW-w64 compiler: run bash scripts/setup_windows.sh"; exit 1; }
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  start=$(date +%s)
  cmake -S "$source_dir" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-$arch.cmake" -DDEMO_HOST_TOOLS="$native" "${launcher[@]}" \
        >"$out.configure.log" 2>&1 || { cat "$out.configure.log"; exit 1; }
  cmake --build "$out" || exit 1
  echo "cross build ($arch) took $(( $(date +%s) - start )) s"
  for exe in "$out/host/demo.exe" "$out/studio/demo-studio.exe" "$out/tests/win32_smoke.exe"; do
    description=$(file -b "$exe")
    echo "$(basename "$exe"): $(stat -c %s "$exe") bytes, $description"
    # The demo and the studio open no console window beside them; the smoke program prints.
    subsystem=GUI
    [ "$(basename "$exe")" != win32_smoke.exe ] || subsystem=console
    case $arch in
      i686) expected="PE32 executable ($subsystem) Intel 80386" ;;
      x86_64) expected="PE32+ executable ($subsystem) x86-64" ;;
    esac
    grep -qF "$expected" <<<"$description" || { echo "expected: $expected"; exit 1; }
  done
  # Everything is linked in: the only DLLs named are the system's own.
  for exe in "$out/host/demo.exe" "$out/studio/demo-studio.exe"; do
    name=$(basename "$exe")
    imports=$("$arch-w64-mingw32-objdump" -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
    echo "$name imports: $(echo $imports)"
    for dll in $imports; do
      case $dll in
        kernel32.dll|user32.dll|gdi32.dll|opengl32.dll|winmm.dll|msvcrt.dll|advapi32.dll|api-ms-win-*) ;;
        *) echo "$name needs $dll beside it; it should be linked in"; exit 1 ;;
      esac
    done
  done
  exit 0
fi

export WINEPREFIX=$1
export WINELOADER=$wine_loader
export WINEDEBUG=-all
# no offer to install .NET or a browser engine; no menu entries or file associations in the home folder
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

# The 32-bit half of a prefix: what wine32 puts there when it makes the prefix. One made before
# wine32 was installed fails every 32-bit program (kernel32.dll cannot be loaded), and wineboot
# does not fill it in later.
prefix_runs_32_bit() { [ -f "$WINEPREFIX/drive_c/windows/syswow64/kernel32.dll" ]; }

if [ "$mode" = prefix ]; then
  [ -e /usr/lib/i386-linux-gnu/wine/i386-windows/ntdll.dll ] ||
    { echo "missing wine32 (Debian's i386 architecture): run bash scripts/setup_windows.sh"; exit 1; }
  if [ -d "$WINEPREFIX" ] && ! prefix_runs_32_bit; then
    echo "the wine prefix was made without wine32 and cannot run 32-bit programs: making it again"
    wineserver -k 2>/dev/null
    rm -rf "$WINEPREFIX"
  fi
  start=$(date +%s)
  "$wine_loader" wineboot.exe --init >/dev/null 2>&1
  status=$?
  wineserver -w
  echo "wine prefix made in $(( $(date +%s) - start )) s (exit code $status)"
  [ "$status" -eq 0 ] || exit "$status"
  prefix_runs_32_bit || { echo "the wine prefix has no 32-bit system folder: is wine32:i386 installed? run bash scripts/setup_windows.sh"; exit 1; }
  exit 0
fi

exe=$2
screen=1280x720
[ "$mode" = smoke ] && screen=$3
if [ "$mode" = demo ]; then
  show_stills=$3 screenshot_match=$4
  command -v ffmpeg >/dev/null || { echo "missing ffmpeg: run bash scripts/setup.sh"; exit 1; }
fi
options=()
if [ "$mode" = studio ]; then
  # A copy of what the studio watches, to save into.
  tree=$(mktemp -d)
  mkdir -p "$tree/content"
  cp -r "$3/shaders" "$tree/shaders" && cp -r "$3/content/timeline" "$tree/content/timeline" || exit 1
  options=("${@:4}" --source "$tree")
  # Lighting maps it keeps between runs go there too, not into the user's cache.
  export XDG_CACHE_HOME=$tree/cache
fi
if [ "${4:-}" = null-audio-device ]; then
  home=$(mktemp -d)
  printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' >"$home/.asoundrc"
  export HOME=$home
fi
log=$(mktemp)
. "$(dirname "$0")/virtual_display.sh"
cleanup() {
  [ -n "${run_pid:-}" ] && kill -9 "$run_pid" 2>/dev/null
  wineserver -k 2>/dev/null
  stop_virtual_display
  rm -f "$log"
  [ -n "${tree:-}" ] && rm -rf "$tree"
  [ -n "${home:-}" ] && rm -rf "$home"
}
trap cleanup EXIT
start_virtual_display "$screen"

# alsa-lib's complaints about the missing sound card are not ours, nor wine's traces.
show_log() { grep -v -e '^ALSA lib' -e ':trace:' "$log"; }

# Waits up to $1 tenths of a second for the run to end; answers its exit code, or 124.
wait_for_exit() {
  for _ in $(seq "$1"); do
    kill -0 "$run_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$run_pid" 2>/dev/null; then return 124; fi
  wait "$run_pid"
}

# Prints the first visible window whose name matches $1, waiting up to 60 s while the run lasts.
wait_for_window() {
  local id
  for _ in $(seq 600); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
    [ -n "$id" ] && { echo "$id"; return; }
    kill -0 "$run_pid" 2>/dev/null || return
    sleep 0.1
  done
}

# Presses Escape in $window and exits as the run ($1 in messages) does, within 20 s.
escape_ends() {
  xdotool windowfocus --sync "$window" 2>/dev/null
  local pressed status
  pressed=$(date +%s%N)
  xdotool key Escape
  wait_for_exit 200
  status=$?
  show_log
  [ "$status" -eq 124 ] && { echo "$1 was still running 20 s after Escape"; exit 1; }
  run_pid=""
  echo "$1 exited with $status $(( ($(date +%s%N) - pressed) / 1000000 )) ms after Escape"
  return "$status"
}

[ "$mode" = old-gl ] && export MESA_GL_VERSION_OVERRIDE=4.2COMPAT
# Wine traces every frame shown: the studio's run counts them.
[ "$mode" = studio ] && export WINEDEBUG=-all,trace+wgl
start=$(date +%s%N)
"$wine_loader" "$exe" "${options[@]}" >"$log" 2>&1 &
run_pid=$!

if [ "$mode" = old-gl ]; then
  box=$(wait_for_window '^demo$')
  [ -n "$box" ] || { echo "no message box came up"; show_log; exit 1; }
  sleep 1
  kill -0 "$run_pid" 2>/dev/null || { echo "the demo did not wait for the message box to be closed"; show_log; exit 1; }
  xdotool windowfocus --sync "$box" 2>/dev/null
  xdotool key Return
  wait_for_exit 200
  status=$?
  show_log
  [ "$status" -eq 124 ] && { echo "the demo was still running 20 s after the message box was closed"; exit 1; }
  [ "$status" -ne 0 ] || { echo "the demo exited with 0 although it could not run"; exit 1; }
  grep -q "OpenGL 4.3" "$log" || { echo "stderr does not mention OpenGL 4.3"; exit 1; }
  run_pid=""
  echo "the demo showed the failure in a message box and on stderr and exited with $status"
  exit 0
fi

if [ "$mode" = smoke ]; then
  wait_for_exit 1200
  status=$?
  run_pid=""
  show_log
  [ "$status" -eq 124 ] && { echo "the smoke program was still running after 120 s"; exit 1; }
  echo "the smoke program exited with $status after $(( ($(date +%s%N) - start) / 1000000 )) ms"
  exit "$status"
fi

if [ "$mode" = studio ]; then
  # Wait for the window and for frames shown in it.
  window=$(wait_for_window '^demo-studio')
  [ -n "$window" ] || { echo "demo-studio opened no window titled demo-studio"; show_log; exit 1; }
  eval "$(xdotool getwindowgeometry --shell "$window")"
  echo "window of ${WIDTH}x${HEIGHT} at $X,$Y after $(( ($(date +%s%N) - start) / 1000000 )) ms"
  size=$(printf '%s\n' "${options[@]}" | sed -n '/^--size$/{n;p}')
  [ -z "$size" ] || [ "${WIDTH}x${HEIGHT}" = "$size" ] || { echo "expected a window of $size"; show_log; exit 1; }
  frames_shown() { grep -c 'trace:wgl:.*SwapBuffers' "$log"; }
  for _ in $(seq 1200); do
    kill -0 "$run_pid" 2>/dev/null || break
    [ "$(frames_shown)" -ge 10 ] && break
    sleep 0.1
  done
  shown=$(frames_shown)
  [ "$shown" -ge 10 ] || { echo "demo-studio showed $shown frames in its window, expected 10"; show_log; exit 1; }
  echo "10 frames shown after $(( ($(date +%s%N) - start) / 1000000 )) ms; title: $(xdotool getwindowname "$window")"
  saved=$(date +%s%N)
  printf '\n// saved again\n' >>"$tree/shaders/post/output.frag"
  for _ in $(seq 600); do
    grep -q 'reloaded; new picture after' "$log" && break
    kill -0 "$run_pid" 2>/dev/null || break
    sleep 0.1
  done
  grep -q 'reloaded; new picture after' "$log" || { echo "demo-studio did not reload the saved post pass"; show_log; exit 1; }
  echo "the saved post pass reloaded $(( ($(date +%s%N) - saved) / 1000000 )) ms after the save"
  sleep 1
  escape_ends demo-studio
  exit
fi

# The demo: wait for its window, which must cover the screen, then watch the screen's mean grey
# (four times a second) through the loading bar to the black of the count-in, three readings in
# a row (the warm-up's frames flash black for a moment between the bar's): the show has started.
# Some seconds on, the screen is saved and compared with the native stills of the beats it can
# be showing; then Escape.
window=$(wait_for_class_window demo.exe "$run_pid")
if [ -z "$window" ]; then
  echo "the demo opened no window"; show_log; exit 1
fi
echo "window after $(( ($(date +%s%N) - start) / 1000000 )) ms"
sleep 1
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "${WIDTH}x${HEIGHT}" = "$screen" ] ||
  { echo "the demo's window is ${WIDTH}x${HEIGHT} at $X,$Y, not the screen's $screen: its picture is not seen"; show_log; exit 1; }

# One line a frame: the nanosecond it was read and the screen's mean grey (0 to 255).
shot=$(mktemp -d)
grey="$shot/grey.txt"
mkfifo "$shot/grey.fifo"
ffmpeg -loglevel error -f x11grab -framerate 4 -video_size "$screen" -i "$DISPLAY" -vf scale=1:1:flags=area \
       -f rawvideo -pix_fmt gray - >"$shot/grey.fifo" 2>/dev/null &
grey_pid=$!
# Ending ffmpeg ends the reader too.
stdbuf -oL od -An -tu1 -w1 -v <"$shot/grey.fifo" | while read -r value; do echo "$(date +%s%N) $value"; done >"$grey" &
stop_grey() { kill "$grey_pid" 2>/dev/null; wait "$grey_pid" 2>/dev/null; grey_pid=""; }
trap '[ -n "${grey_pid:-}" ] && stop_grey; rm -rf "$shot"; cleanup' EXIT
# Loading takes minutes on the CPU; the show's start is waited for up to 6 minutes.
started=""
for _ in $(seq 1440); do
  kill -0 "$run_pid" 2>/dev/null || break
  started=$(awk '$2 >= 5 { bar = 1; n = 0; next }
                 bar && $2 <= 2 { if (n++ == 0) first = $1; if (n == 3) { print first; exit }; next }
                 { n = 0 }' "$grey")
  [ -n "$started" ] && break
  sleep 0.25
done
stop_grey
if [ -z "$started" ]; then
  if awk '$2 >= 5 { found = 1 } END { exit !found }' "$grey"; then
    echo "the demo showed its loading bar, but no show followed within 6 minutes"
  else
    echo "the screen never showed the loading bar: the demo draws nothing that can be seen"
  fi
  show_log; exit 1
fi
echo "loading bar seen; the show started (the screen went black) $(( (started - start) / 1000000 )) ms after the start"
# 5 s on: the intro's figure (a beat later or so when the show's first frame took long, and
# the black was seen late).
sleep "$(awk -v now="$(date +%s%N)" -v at="$started" 'BEGIN { s = 5 - (now - at) / 1e9; print (s > 0 ? s : 0) }')"
taken=$(date +%s%N)
ffmpeg -loglevel error -f x11grab -video_size "$screen" -i "$DISPLAY" -frames:v 1 "$shot/screen.png" ||
  { echo "the screenshot failed"; exit 1; }
# The song's tempo gives the beat.
tempo=$(awk '$1 == "tempo" { print $2; exit }' "$(dirname "$0")/../content/music/song.txt")
beat=$(awk -v t="$taken" -v at="$started" -v tempo="$tempo" 'BEGIN { printf "%.0f", (t - at) / 1e9 * tempo / 60 * 1000 }')
echo "screenshot $(( (taken - started) / 1000000 )) ms after the black: beat $((beat / 1000)).$(printf %03d $((beat % 1000)))"
escape_ends "the demo" || exit

# The frame shown was drawn at most a few beats before the moment (a frame's time, the clock's
# lead) or after it, as the black is seen late by the show's first frame's time (a beat and a
# half here): stills from 4 beats before to 6 after, an eighth of a beat apart. The stills match
# within 40 dB PSNR (45 to 52 dB here); the next beat's picture is about 20 dB away and a black
# screen 8 dB.
times=()
for step in $(seq -32 48); do
  t=$((beat + step * 125))
  [ "$t" -ge 0 ] && times+=("$t")
done
mkdir -p "$shot/stills"
"$show_stills" "$shot/stills" 1280 720 --frame "${times[@]}" >"$shot/stills.log" 2>&1 ||
  { cat "$shot/stills.log"; echo "the native stills could not be drawn"; exit 1; }
"$screenshot_match" "$shot/screen.png" 40 "$shot"/stills/frame_*.png >"$shot/match.log" 2>&1 || {
  cat "$shot/match.log"
  failed=${DEMO_TEST_KEEP:-$(dirname "$WINEPREFIX")}/win32_demo_screen_$(basename "$(dirname "$(dirname "$exe")")").png
  cp "$shot/screen.png" "$failed" && echo "the screen is kept as $failed"
  exit 1
}
tail -n 1 "$shot/match.log"
echo "the demo showed the show's picture"
exit 0
