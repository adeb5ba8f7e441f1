#!/usr/bin/env bash
# The long pass of every fuzzer: builds them (clang, in build-fuzz unless
# MORVANEL_FUZZ_BUILD says otherwise), runs each for SECONDS (default 1800)
# on its kept corpus, all at once, and prints one table row per fuzzer:
# executions, time, speed, corpus, what it found.
#
#   fuzz/run_long.sh [SECONDS] [FUZZER ...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-1800}
shift || true
build=${MORVANEL_FUZZ_BUILD:-$root/build-fuzz}
fuzzers=("$@")
if [[ ${#fuzzers[@]} -eq 0 ]]; then
  fuzzers=(pcx_fuzz planar_picture_fuzz exchange_fuzz catalogues_fuzz snapshot_fuzz)
fi

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DMORVANEL_FUZZ=ON \
  -DMORVANEL_TESTS=OFF -DMORVANEL_WINDOW=OFF >/dev/null
cmake --build "$build" --target morvanel_fuzzers >/dev/null

# The catalogues and exchange files may be long; pictures and snapshots too.
declare -A max_len=([pcx_fuzz]=70000 [planar_picture_fuzz]=70000 [exchange_fuzz]=200000
                    [catalogues_fuzz]=200000 [snapshot_fuzz]=9000)
pids=()
for f in "${fuzzers[@]}"; do
  "$root/fuzz/fuzz_pass.sh" "$build/fuzz/$f" "$seconds" "$build/fuzz/long/$f" \
    -max_len="${max_len[$f]:-65536}" >/dev/null 2>&1 &
  pids+=($!)
done
statuses=()
for pid in "${pids[@]}"; do
  status=0
  wait "$pid" || status=$?
  statuses+=("$status")
done

echo "| fuzzer | executions | time (s) | executions/s | corpus | found |"
echo "|---|---|---|---|---|---|"
for i in "${!fuzzers[@]}"; do
  f=${fuzzers[$i]}
  log=$build/fuzz/long/$f/log
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  corpus=$(find "$build/fuzz/long/$f/corpus" -type f | wc -l)
  if [[ ${statuses[$i]} -eq 0 ]]; then
    found=nothing
  else
    found="failure (status ${statuses[$i]}): $(ls "$build/fuzz/long/$f/artifacts" | tr '\n' ' ')"
  fi
  echo "| $f | ${runs:-?} | $seconds | ${speed:-?} | $corpus | $found |"
done
for status in "${statuses[@]}"; do
  [[ $status -eq 0 ]] || exit 1
done
