#!/usr/bin/env bash
# Installs what running needs, builds the lesson, its picture sets, the
# reference host, the teachers' picture tool and the guide's pictures, and
# starts the lesson in a window. Arguments are passed to
# the program (front-end options and module parameters); with --lang LANG the
# picture set drawn for LANG is shown (English when there is none for it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" run

# The tests are built only once their tool chain is there (./scripts/test.sh installs it).
tests=OFF
if dpkg-query -W -f='${Status}' libgtest-dev 2>/dev/null | grep -q "install ok installed"; then
  tests=ON
fi
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMORVANEL_TESTS=$tests >/dev/null
cmake --build "$root/build" --target morvanel picture-sets morvanel-host morvanel-pictures guide-pictures

lang=en
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
  case "${args[i]}" in
    --) break ;;
    --lang=*) lang=${args[i]#--lang=} ;;
    --lang) if ((i + 1 < ${#args[@]})); then lang=${args[i + 1]}; fi ;;
  esac
done
pictures="$root/build/pictures/$lang"
# Only a language directory the build drew; the name never leaves build/pictures.
if [[ ! "$lang" =~ ^[A-Za-z_-]+$ ]] || [ ! -d "$pictures" ]; then pictures="$root/build/pictures/en"; fi
exec "$root/build/morvanel" --chdir "$pictures" "$@"
