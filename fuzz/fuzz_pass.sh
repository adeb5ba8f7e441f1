#!/usr/bin/env bash
# One pass of one fuzzer: its seeds are written afresh, then it runs for the
# given time on its corpus (kept in WORKDIR between passes). Crash inputs go
# to WORKDIR/artifacts; the fuzzer's own scratch files stay under WORKDIR/tmp.
# The exit status is the fuzzer's: 0 when nothing was found.
#
#   fuzz/fuzz_pass.sh FUZZER SECONDS WORKDIR [LIBFUZZER OPTION ...]
set -euo pipefail
if [[ $# -lt 3 ]]; then
  echo "usage: $0 FUZZER SECONDS WORKDIR [LIBFUZZER OPTION ...]" >&2
  exit 2
fi
fuzzer=$1
seconds=$2
work=$3
shift 3

mkdir -p "$work/corpus" "$work/artifacts" "$work/tmp"
rm -rf "$work/seeds"
MORVANEL_FUZZ_SEEDS="$work/seeds" "$fuzzer"

status=0
TMPDIR="$work/tmp" \
  ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}" \
  UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}" \
  "$fuzzer" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=4096 -print_final_stats=1 \
  -artifact_prefix="$work/artifacts/" "$@" "$work/corpus" "$work/seeds" \
  >"$work/log" 2>&1 || status=$?
# What a crashed fuzzer could not clean up itself.
rm -rf "$work/tmp"/morvanel-fuzz-*

grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$work/log" || true
if [[ $status -ne 0 ]]; then
  echo "$(basename "$fuzzer"): found a failure (status $status); inputs in $work/artifacts" >&2
  tail -n 60 "$work/log" >&2
fi
exit "$status"
