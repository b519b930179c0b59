#!/usr/bin/env bash
# The party release as scripts/release.sh makes it (the Windows part: the two .exe files, the
# .nfo and the checksums; the page and the screenshot are left out to keep the test short).
#   release_test.sh reproducible <source dir> <native build dir> <work dir>
#       makes the release twice, in two clones of the commit checked out (with the changes not
#       yet committed laid over them) under folders of different names and depths, and expects
#       byte-identical .exe files and zip; leaves the zip as <work dir>/release.zip
#   release_test.sh unpacked <zip> <wine prefix>
#       unpacks the zip into a folder whose path has blanks and non-ASCII letters, checks the
#       checksum list and the .nfo, runs the 32-bit demo.exe from there under wine until its
#       window is up, presses Escape, expects exit code 0 and the folder as it was
set -u
mode=$1
shift

if [ "$mode" = reproducible ]; then
  source_dir=$1 native=$2 work=$3
  git -C "$source_dir" rev-parse --verify -q HEAD >/dev/null || { echo "$source_dir is no git checkout: skipped"; exit 77; }
  rm -rf "$work"
  mkdir -p "$work"
  copies=("$work/one/demo" "$work/a second folder/deeper/demo")
  for copy in "${copies[@]}"; do
    mkdir -p "$(dirname "$copy")"
    git clone -q --shared --no-checkout "$source_dir" "$copy" && git -C "$copy" checkout -q "$(git -C "$source_dir" rev-parse HEAD)" ||
      { echo "cloning $source_dir failed"; exit 1; }
    # The working tree's files as they are, tracked or new.
    (cd "$source_dir" && git ls-files -z -co --exclude-standard | tar --null --ignore-failed-read -T - -cf - 2>/dev/null) |
      tar -C "$copy" -xf - || { echo "copying the working tree failed"; exit 1; }
    start=$(date +%s)
    bash "$copy/scripts/release.sh" --windows-only --host-tools "$native" >"$copy.log" 2>&1 ||
      { cat "$copy.log"; echo "release.sh failed in $copy"; exit 1; }
    echo "release made in $copy in $(( $(date +%s) - start )) s"
  done
  status=0
  for file in build/release/win32-i686/host/demo.exe build/release/win32-x86_64/host/demo.exe dist/SHA256SUMS; do
    if cmp -s "${copies[0]}/$file" "${copies[1]}/$file"; then
      echo "identical: $file ($(stat -c %s "${copies[0]}/$file") bytes)"
    else
      echo "DIFFERENT: $file"; status=1
    fi
  done
  zip=$(ls "${copies[0]}"/dist/*.zip)
  if cmp -s "$zip" "${copies[1]}/dist/$(basename "$zip")"; then
    echo "identical: dist/$(basename "$zip") ($(stat -c %s "$zip") bytes)"
  else
    echo "DIFFERENT: dist/$(basename "$zip")"; status=1
    cmp -l "$zip" "${copies[1]}/dist/$(basename "$zip")" | head -n 5
  fi
  cp "$zip" "$work/release.zip"
  exit "$status"
fi

zip=$1
export WINEPREFIX=$2
export WINELOADER=/usr/lib/wine/wine64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
for tool in "$WINELOADER" Xvfb xdotool unzip file; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run bash scripts/setup_windows.sh"; exit 1; }
done
top=$(mktemp -d)
place="$top/Party Release – Zwirbel ÄÖÜ ßé 2026"
log=$(mktemp)
. "$(dirname "$0")/virtual_display.sh"
cleanup() {
  [ -n "${run_pid:-}" ] && kill -9 "$run_pid" 2>/dev/null
  wineserver -k 2>/dev/null
  stop_virtual_display
  rm -rf "$top" "$log"
}
trap cleanup EXIT
mkdir -p "$place"
unzip -q "$zip" -d "$place" || { echo "unpacking $zip failed"; exit 1; }
folder=$(find "$place" -mindepth 1 -maxdepth 1 -type d)
[ "$(wc -l <<<"$folder")" -eq 1 ] && [ -n "$folder" ] || { echo "the zip does not hold one folder"; ls -la "$place"; exit 1; }
echo "unpacked into $folder:"
(cd "$folder" && ls -l) | tail -n +2
(cd "$folder" && sha256sum --quiet -c SHA256SUMS) || { echo "the checksum list does not match the files"; exit 1; }
file -b "$folder/demo.exe" | grep -q '^PE32 executable (GUI) Intel 80386' || { echo "demo.exe is not a 32-bit Windows program"; exit 1; }
file -b "$folder/demo64.exe" | grep -q '^PE32+ executable (GUI) x86-64' || { echo "demo64.exe is not a 64-bit Windows program"; exit 1; }
nfo=$(ls "$folder"/*.nfo)
LC_ALL=C grep -q '[^ -~'$'\r'']' "$nfo" && { echo "the .nfo is not plain ASCII"; exit 1; }
for needed in "OpenGL 4.3" "1280x720" "Escape" "CREDITS" "TOOLS"; do
  grep -q "$needed" "$nfo" || { echo "the .nfo does not mention $needed"; exit 1; }
done
before=$(cd "$folder" && find . -printf '%p %s %T@\n' | sort)

start_virtual_display 1280x720
cd "$folder" || exit 1
start=$(date +%s%N)
"$WINELOADER" ./demo.exe >"$log" 2>&1 &
run_pid=$!
window=$(wait_for_class_window demo.exe "$run_pid")
[ -n "$window" ] || { echo "the demo opened no window"; grep -v '^ALSA lib' "$log"; exit 1; }
echo "window after $(( ($(date +%s%N) - start) / 1000000 )) ms"
# Loading: the lighting maps are made and the shaders built.
sleep 10
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key Escape
for _ in $(seq 200); do kill -0 "$run_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$run_pid" 2>/dev/null && { echo "the demo was still running 20 s after Escape"; exit 1; }
wait "$run_pid"
status=$?
run_pid=""
wineserver -w
grep -v '^ALSA lib' "$log"
[ "$status" -eq 0 ] || { echo "the demo exited with $status"; exit 1; }
after=$(find . -printf '%p %s %T@\n' | sort)
if [ "$before" != "$after" ]; then
  echo "the demo changed its folder:"
  diff <(echo "$before") <(echo "$after")
  exit 1
fi
echo "the 32-bit demo.exe ran from the unpacked folder, ended on Escape and left the folder as it was"
