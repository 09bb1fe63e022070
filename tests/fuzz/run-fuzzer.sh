#!/usr/bin/env bash
# run-fuzzer.sh <fuzzer> <seconds> <work folder> <seed folder>
# Runs a libFuzzer target for a bounded time from its seeds. New inputs it finds stay in the
# work folder; a crash is saved there as crash-<hash> and fails the run: keep it as a named
# regression input under tests/data/regressions/<kind>/ once the fault is mended.
set -euo pipefail
fuzzer=$1 seconds=$2 work=$3 seeds=$4
mkdir -p "$work/corpus"
exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$work/" "$work/corpus" "$seeds"
