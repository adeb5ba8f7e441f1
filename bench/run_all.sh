#!/usr/bin/env bash
# Builds the program and the benchmarks in Release in a build directory of
# their own and measures every figure of bench/README.md: the in-process
# benchmarks, the peer comparison with Pillow, the whole-process figures of
# the headless program, then the window's (under Xvfb when there is no
# display). Ends with a table of the figures against their goals; the whole
# output is kept in BUILD_DIR/bench-results.txt.
#
# Usage: bench/run_all.sh [BUILD_DIR]   (default: build-bench beside the sources)
# Exits 1 when a figure misses its goal.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
bench=$root/bench
python=/usr/bin/python3  # Debian's, which has python3-pil; a python3 on PATH may not

window=OFF
if pkg-config --exists sdl2 2>/dev/null; then window=ON; fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVANEL_BENCH=ON \
  -DMORVANEL_TESTS=OFF -DMORVANEL_WINDOW=$window >/dev/null || exit 2
ninja -C "$build" morvanel picture-sets attempts_heap static_hello $([[ $window == ON ]] && echo bare_window) \
  $(cd "$bench" && ls *_bench.cpp | sed 's/\.cpp$//') >/dev/null || exit 2

results=$build/bench-results.txt
pictures=$build/pictures/en
{
  echo "# $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores ($(grep -m1 'model name' /proc/cpuinfo |
    cut -d: -f2- | sed 's/^ *//')), load average$(cut -d' ' -f1-3 /proc/loadavg | sed 's/^/ /')"
  "$python" "$bench/micro_figures.py" "$build"
  "$python" "$bench/pcx_peer.py" "$build" "$pictures/A-2.pcx" "$pictures/A1.pcx"
  "$python" "$bench/process_figures.py" "$build"
  if [[ $window == ON ]] && { [[ -n ${DISPLAY:-} ]] || command -v Xvfb >/dev/null; }; then
    "$bench/window_idle.sh" "$build" 2>&1 | sed 's/^/# /' | tee "$build/window_idle.txt" >/dev/null
    sed -n 's/^# idle on the title screen: \([0-9.]*\) %.*/\1/p' "$build/window_idle.txt" |
      awk '{printf "FIGURE window_idle_at_title %s %%_of_a_core <_2 %s\n", $1, ($1 < 2 ? "pass" : "MISS")}'
    cat "$build/window_idle.txt"
    "$bench/window_latency.sh" "$build"
    if [[ -x $build/bench/bare_window ]]; then
      "$python" "$bench/window_start.py" "$build"
    fi
  else
    echo "# no window front-end or no display: window figures left out"
  fi
  if [[ -d $root/build-web ]]; then
    "$bench/web_size.sh" "$root/build-web"
    if [[ -x /usr/bin/chromium && -f $root/build-web/site/index.html ]]; then
      NODE_PATH=/usr/share/nodejs node "$bench/web_page.js" "$root/build-web/site"
      NODE_PATH=/usr/share/nodejs node "$bench/web_offline.js" "$root/build-web/site" \
        "$root/build-web/morvanel-offline.html"
    else
      echo "# no chromium or no built site: the page's figures left out"
    fi
  else
    echo "# no WebAssembly tree (build-web): web figures left out"
  fi
  echo "# the drag step's parts, for reference:"
  "$build/bench/graph_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    2>/dev/null | grep median | sed 's/^/#   /'
} 2>&1 | tee "$results"

echo
echo "figure                                   value        unit            goal                 verdict"
grep '^FIGURE' "$results" | while read -r _ name value unit goal verdict; do
  printf '%-40s %-12s %-15s %-20s %s\n' "$name" "$value" "${unit//_/ }" "${goal//_/ }" "$verdict"
done
! grep -q '^FIGURE .* MISS$' "$results"
