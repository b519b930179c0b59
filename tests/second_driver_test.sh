#!/usr/bin/env bash
# second_driver_test.sh <show_stills> <picture_compare> <music cues> <scratch folder>: the whole
# frame at the middle of every section drawn by llvmpipe and by a second GL implementation, Mesa's
# zink over the lavapipe Vulkan driver (mesa-vulkan-drivers), which reads the programs through
# its own translation to SPIR-V. The stills must agree within 50 dB PSNR.
set -euo pipefail
stills=$1
compare=$2
cues=$3
folder=$4
least_psnr=50
rm -rf "$folder"
mkdir -p "$folder/llvmpipe" "$folder/zink"
mapfile -t times < <(awk '$1 == "section" { print $3 + int(($4 - $3) / 2) }' "$cues")
[ ${#times[@]} -gt 0 ] || { echo "no sections in $cues" >&2; exit 1; }

"$stills" "$folder/llvmpipe" 256 144 --frame "${times[@]}" >/dev/null
# zink wants a runtime folder; the test's own will do.
mkdir -p "$folder/runtime"
chmod 700 "$folder/runtime"
LIBGL_ALWAYS_SOFTWARE=1 MESA_LOADER_DRIVER_OVERRIDE=zink XDG_RUNTIME_DIR="$folder/runtime" \
  "$stills" "$folder/zink" 256 144 --frame "${times[@]}" >/dev/null 2>"$folder/zink.log" || {
  cat "$folder/zink.log" >&2
  exit 1
}
grep -q "drawing with zink" "$folder/zink.log" || {
  echo "the second run did not draw with zink (is mesa-vulkan-drivers installed?):" >&2
  cat "$folder/zink.log" >&2
  exit 1
}
"$compare" "$folder/llvmpipe" "$folder/zink" "$least_psnr"
