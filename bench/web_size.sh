#!/usr/bin/env bash
# Code size of the WebAssembly edition as a browser fetches it: every .wasm
# and .js file of the page (BUILD_WEB/site/, pictures left out: they are
# neither), each compressed with gzip -9, summed; the Node program beside it
# for reference.
#
# Usage: bench/web_size.sh [BUILD_WEB]   (default: build-web beside the sources)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
web=${1:-$root/build-web}

gzipped() { gzip -9 -c "$1" | wc -c; }

# Prints each file's sizes; leaves the gzipped sum in $total.
sum_of() {
  local file size
  total=0
  for file in "$@"; do
    [[ -f $file ]] || continue
    size=$(gzipped "$file")
    printf '#   %-28s %9d bytes, %8d gzipped\n' "${file#"$web"/}" "$(stat -c %s "$file")" "$size"
    total=$((total + size))
  done
}

if compgen -G "$web/site/*.wasm" >/dev/null; then
  sum_of "$web"/site/*.wasm "$web"/site/*.js
  awk -v b="$total" 'BEGIN { kb = b / 1024; printf "FIGURE web_page_code_gzipped %.1f KiB <_400_KiB %s\n", kb, (kb < 400 ? "pass" : "MISS") }'
else
  echo "# no page at $web/site: build it with emcmake (see bench/README.md)"
fi
if [[ -f $web/morvanel.wasm ]]; then
  sum_of "$web/morvanel.wasm" "$web/morvanel.js"
  awk -v b="$total" 'BEGIN { printf "FIGURE web_node_program_gzipped %.1f KiB - info\n", b / 1024 }'
fi
