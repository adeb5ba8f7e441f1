#!/usr/bin/env bash
# Sets up, builds, draws the picture set and starts the lesson in a window.
# Arguments are passed to the program (front-end options and module parameters).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" --target morvanel picture-sets
exec "$root/build/morvanel" --chdir "$root/build/pictures/en" "$@"
