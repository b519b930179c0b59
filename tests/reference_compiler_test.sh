#!/usr/bin/env bash
# reference_compiler_test.sh <program_texts> <scratch folder>: every program the driver receives
# passes the reference compiler (glslangValidator) as GLSL 4.30, with no error: a driver that
# reads GLSL strictly must load them all. Names each program that fails with its messages.
set -euo pipefail
dump=$1
folder=$2
command -v glslangValidator >/dev/null || { echo "glslangValidator is missing: install glslang-tools" >&2; exit 1; }
rm -rf "$folder"
mkdir -p "$folder"
"$dump" "$folder"
failed=0
count=0
for f in "$folder"/*.frag "$folder"/*.vert; do
  count=$((count + 1))
  if ! out=$(glslangValidator "$f" 2>&1); then
    echo "FAILED: $(basename "$f")" >&2
    echo "$out" | grep -v "^$f$" | head -20 >&2
    failed=$((failed + 1))
  elif echo "$out" | grep -qi "warning"; then
    echo "WARNING: $(basename "$f")" >&2
    echo "$out" | head -20 >&2
    failed=$((failed + 1))
  fi
done
[ "$count" -gt 0 ] || { echo "no programs were written" >&2; exit 1; }
echo "$((count - failed)) of $count programs pass the reference compiler"
[ "$failed" -eq 0 ]
