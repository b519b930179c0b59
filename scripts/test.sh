#!/usr/bin/env bash
# Builds everything (installing what is missing, the Windows cross compilers and wine included)
# and runs every test.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/setup.sh" tests
bash "$root/scripts/setup_windows.sh"
cd "$root/build"
ctest --output-on-failure --timeout 600 "$@"
bash "$root/scripts/test_web.sh"
