#!/usr/bin/env bash
# fma_identity_test.sh <portable build> <-mfma build>: both print the same evaluation results,
# bit for bit. Skipped (exit 77) on a CPU without fused multiply-add.
set -euo pipefail
if ! grep -qw fma /proc/cpuinfo 2>/dev/null; then
  echo "skipped: this CPU has no FMA, so the -mfma build cannot run here"
  exit 77
fi
portable=$("$1")
fused=$("$2")
if [ "$portable" != "$fused" ]; then
  diff <(echo "$portable") <(echo "$fused") | head -n 6 || true
  echo "the -mfma build computes different floats: is -ffp-contract=off missing from its flags?" >&2
  exit 1
fi
echo "$(echo "$portable" | wc -l) lines of results, bit-identical"
