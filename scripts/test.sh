#!/usr/bin/env bash
# Sets up, builds and runs every test: the normal build (with the WebAssembly
# edition beside it), then the whole suite again built with AddressSanitizer
# and UndefinedBehaviorSanitizer, then the fuzzers (clang) with a short pass of
# each from its own seeds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
# Everything: what running needs (./scripts/run.sh installs only that) and the tests' tool chain.
"$root/scripts/deps.sh"
# Test-only JavaScript for the browser tests, as pinned in its lock file.
npm ci --prefix "$root/tests/web" --ignore-scripts --no-audit --no-fund --loglevel=error

cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANEL_TESTS=ON \
  >/dev/null
cmake --build "$root/build" -j "$jobs"
# The WebAssembly edition, over the native tree's font and pictures; the suites
# below compare its Node program with the native one, and must not skip that.
emcmake cmake -S "$root" -B "$root/build-web" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DMORVANEL_HOST_TOOLS_DIR="$root/build" -DMORVANEL_SCORM_LANG= >/dev/null
cmake --build "$root/build-web" -j "$jobs"
export MORVANEL_REQUIRE_WEB=1
ctest --test-dir "$root/build" --output-on-failure -j "$jobs"

cmake -S "$root" -B "$root/build-sanitize" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DMORVANEL_SANITIZE=ON -DMORVANEL_TESTS=ON >/dev/null
cmake --build "$root/build-sanitize" -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:fast_unwind_on_malloc=0" \
  ctest --test-dir "$root/build-sanitize" --output-on-failure -j "$jobs"

CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANEL_FUZZ=ON -DMORVANEL_TESTS=OFF \
  -DMORVANEL_WINDOW=OFF >/dev/null
cmake --build "$root/build-fuzz" -j "$jobs" --target morvanel_fuzzers
ctest --test-dir "$root/build-fuzz/fuzz" --output-on-failure -j "$jobs"
