#!/usr/bin/env bash
# web_shader_fixup_test.sh <web_shader_fixup> <fixtures> <scratch>: the last step of a program's
# translation for WebGL2 writes the engine's uniform locations and the sampler slots with their
# units back after every version line, replaces bitfieldReverse, refuses binary bytes, keeps to
# WebGL2's promised limits, and gives a text that, with the locations taken off as the player's GL
# layer takes them off, is GLSL ES 3.00.
set -euo pipefail
tool=$1
fixtures=$2
scratch=$3
rm -rf "$scratch"
mkdir -p "$scratch"
out="$scratch/small.web"
"$tool" "$fixtures/small.es310" "$fixtures/small.es300" "$out"
expect() { grep -qxF -- "$1" "$out" || { echo "missing line: $1"; cat "$out"; exit 1; }; }
expect "// demo-units: 25 22c"
expect "layout(location = 82) uniform float post_strobo;"
expect "layout(location = 65) uniform bool aman_2D_mode_qx_bool;"
expect "layout(binding = 0) uniform sampler2D color;"
expect "layout(binding = 1) uniform samplerCube filteredDiffuse;"
expect "precision highp float;"
! grep -q "bitfieldReverse" "$out" || { echo "bitfieldReverse is left"; exit 1; }
[ "$(sed -n 2p "$out")" = "// demo-units: 25 22c" ] || { echo "the units are not the second line"; exit 1; }

# What WebGL2 compiles: the locations off (the bindings are emscripten's to take off).
sed -e 's/^layout(location = [0-9]*) uniform/uniform/' -e 's/^layout(binding = [0-9]*) uniform/uniform/' "$out" >"$scratch/small.frag"
glslangValidator -S frag "$scratch/small.frag" >"$scratch/glslang.log" || { cat "$scratch/glslang.log"; exit 1; }

# Every version line gets the units after it, not only the first.
{ cat "$fixtures/small.es300"; cat "$fixtures/small.es300"; } >"$scratch/twice.es300"
"$tool" "$fixtures/small.es310" "$scratch/twice.es300" "$scratch/twice.web"
[ "$(grep -c '^#version' "$scratch/twice.web")" = 2 ] && [ "$(grep -c '^// demo-units: 25 22c 25 22c$' "$scratch/twice.web")" = 2 ] ||
  { echo "not every version line got its units"; cat "$scratch/twice.web"; exit 1; }
! grep -q "UNITS" "$scratch/twice.web" || { echo "a units marker is left"; exit 1; }

# Bytes of a binary after a valid text are refused, not copied into the player.
{ cat "$fixtures/small.es300"; printf 'void f() {}\n\0\x7fELF\x01\n'; } >"$scratch/binary.es300"
if "$tool" "$fixtures/small.es310" "$scratch/binary.es300" "$scratch/binary.web" 2>"$scratch/binary.err"; then
  echo "a text with binary bytes after it was accepted"; exit 1
fi
grep -q "is not a program's text (byte 0 at offset" "$scratch/binary.err" || { cat "$scratch/binary.err"; exit 1; }
[ ! -e "$scratch/binary.web" ] || { echo "an output was written from a binary"; exit 1; }

# Seventeen samplers are one more than every browser offers a stage.
{ echo "#version 310 es"; for i in $(seq 17); do echo "layout(binding = $i) uniform highp sampler2D s$i;"; done; } >"$scratch/many.es310"
{ echo "#version 300 es"; for i in $(seq 17); do echo "uniform highp sampler2D s$i;"; done; } >"$scratch/many.es300"
if "$tool" "$scratch/many.es310" "$scratch/many.es300" "$scratch/many.web" 2>"$scratch/many.err"; then
  echo "17 samplers were accepted"; exit 1
fi
grep -q "17 samplers and 0 uniforms; WebGL2 promises 16 texture units" "$scratch/many.err" || { cat "$scratch/many.err"; exit 1; }
echo "web_shader_fixup: numbers, slots and units written back after every version line; binary bytes refused; the limits kept"
