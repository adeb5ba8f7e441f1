#!/usr/bin/env bash
# The soak: ATTEMPTS whole attempts (default 1000) in one process, twice.
#  1. In the lesson's own harness (tests/reliability/soak_test.cpp): the heap
#     in use at every attempt's start must equal the first, and the resident
#     set is reported after the first attempt and after the last.
#  2. Through the real program, headless, over the installed picture set: its
#     resident set sampled while the attempts run.
#
#   fuzz/soak.sh [ATTEMPTS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
attempts=${1:-1000}
build=${MORVANEL_SOAK_BUILD:-$root/build-soak}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMORVANEL_WINDOW=OFF >/dev/null
cmake --build "$build" --target soak_test morvanel picture-sets >/dev/null

echo "== harness: $attempts attempts"
MORVANEL_SOAK_ATTEMPTS=$attempts "$build/tests/soak_test" | grep -E '^soak:|OK|FAILED'

# One attempt: Enter on the title, items 1 to 7 taken and dropped at (10, 10),
# each committed by the press that ends its drag; Enter at the prompt and in
# each of the four scenes; a left press at the final wait starts the next.
script_of() {
  local n=$1 k
  local items=("32 48 271 71" "328 48 159 63" "504 48 107 55" "32 152 127 55" "176 144 79 71"
               "272 160 112 79" "544 128 64 124")
  for ((a = 0; a < n; a++)); do
    echo "wait-step 0C09"
    echo "key enter"
    echo "wait-step 0E13"
    for k in 0 1 2 3 4 5 6; do
      read -r x y w h <<<"${items[$k]}"
      echo "click left $((x + w / 2)) $((y + h / 2))"
      echo "wait-step 151F"
      echo "click left 90 312"
      echo "wait-step 1524"
      echo "move 10 10"
      echo "wait 20"
      echo "down left"
      if ((k < 6)); then echo "wait-step 1918"; else echo "wait-step 191C"; fi
      echo "up left"
    done
    echo "wait 1500"
    echo "key enter"
    for ((s = 0; s < 4; s++)); do
      echo "wait-step 0A3C"
      echo "key enter"
    done
    # Released as the next attempt begins: a button still held at its title would start it.
    echo "wait-step 0C49"
    echo "down left"
    echo "wait-step 1004"
    echo "up left"
  done
  echo "wait-step 0C09"
  echo "click left 550 312"
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
script_of "$attempts" >"$work/script.txt"
mkdir -p "$work/module"
# The script itself is read whole at start, so the resident set is sampled
# while the attempts run rather than taken at its peak.
(cd "$work" && exec "$build/morvanel" --headless --script "$work/script.txt" \
   --trace "$work/trace" --module-dir "$work/module" >/dev/null 2>"$work/err") &
pid=$!
samples=()
while kill -0 "$pid" 2>/dev/null; do
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
  [[ -n $rss ]] && samples+=("$rss")
  sleep 0.02
done
status=0
wait "$pid" || status=$?
if [[ $status -ne 0 ]]; then
  echo "the program's run failed (status $status):" >&2
  cat "$work/err" >&2
  exit 1
fi
begun=$(grep -c '^1004' "$work/trace" || true)
if [[ $begun -ne $((attempts + 1)) ]]; then
  echo "the program began $begun attempts, not $((attempts + 1))" >&2
  exit 1
fi
n=${#samples[@]}
if ((n < 10)); then
  echo "soak: program ran $attempts attempts; too quick for $n samples of its resident set"
  exit 0
fi
sorted_max=$(printf '%s\n' "${samples[@]}" | sort -n | tail -1)
echo "soak: program ran $attempts attempts; resident set ${samples[$((n / 10))]} KiB at a tenth" \
  "of the run, ${samples[$((n - 1))]} KiB at its end, at most $sorted_max KiB ($n samples)"
