#!/usr/bin/env bash
# Fuzzes the timeline source parser, its checks, the writers and the evaluator with libFuzzer
# (clang), for a bounded time. Not part of the default build, which needs no clang.
#
#   bash tools/timeline/fuzz.sh [seconds]      default 180 seconds
#
# Builds into build-fuzz/ (or $FUZZ_DIR), seeds the corpus with the show and the test fixtures,
# and stops at the first crash, leaving the input as build-fuzz/crash-* to replay with
#   build-fuzz/timeline_fuzz build-fuzz/crash-<id>
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
seconds=${1:-180}
out=${FUZZ_DIR:-$root/build-fuzz}

bash "$root/scripts/install_missing.sh" "$root/build/setup.log" clang libclang-rt-14-dev

mkdir -p "$out/corpus"
cp "$root/content/timeline/show.timeline" "$root"/tests/timeline_fixtures/*.timeline "$out/corpus/"
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I"$root" \
  "$root/tools/timeline/fuzz_source.cpp" "$root/timeline/source.cpp" "$root/timeline/source_edit.cpp" "$root/files/new_file.cpp" \
  "$root/timeline/parameter_block.cpp" "$root/tools/timeline/data_source.cpp" "$root/base/line_reader.cpp" \
  "$root/base/show_time.cpp" "$root/base/digits.cpp" "$root/files/read_file.cpp" "$root/timeline/clip_keys.cpp" \
  "$root/timeline/interpolate.cpp" "$root/timeline/evaluate.cpp" -o "$out/timeline_fuzz"
cd "$out"
./timeline_fuzz -max_total_time="$seconds" -max_len=8192 -dict="$root/tools/timeline/fuzz.dict" \
  -print_final_stats=1 corpus
