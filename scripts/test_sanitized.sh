#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/ and runs
# the tests there. Any memory error, undefined behaviour or leak of ours fails the test it shows
# up in; leaks inside the system's libraries are suppressed by library in tests/lsan.supp.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/install_missing.sh" "$root/build-asan/setup.log" build-essential cmake ninja-build

cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEMO_SANITIZE=ON \
  -DDEMO_BENCHMARKS=OFF >/dev/null
cmake --build "$root/build-asan"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0
cd "$root/build-asan"
# The Windows cross builds, their runs under wine and the release are not sanitized; the plain run has them.
ctest --output-on-failure --timeout 900 -E '^(win32|release)_' "$@"
