#!/usr/bin/env bash
# Installs the Debian packages that are missing, as root or through sudo.
#   deps.sh run    what building and running the lesson needs
#   deps.sh test   what the tests, the fuzzers and the window tests need besides
#   deps.sh        both
set -euo pipefail

run_packages=(
  cmake ninja-build g++ pkg-config
  libsdl2-dev libx11-dev libpng-dev zlib1g-dev libcairo2-dev
  console-setup-linux gettext libgettextpo-dev
)
test_packages=(
  clang googletest libgtest-dev libbenchmark-dev
  netpbm imagemagick xvfb xdotool x11-apps x11-utils libclang-rt-14-dev desktop-file-utils groff-base
  strace
  # the fonts SDL's notice on a bare X server is lettered in
  xfonts-base
  emscripten binaryen nodejs node-ws chromium
  libxml2-utils
)

case "${1:-all}" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${test_packages[@]}") ;;
  all) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *)
    echo "usage: $0 [run|test]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# npm for the browser tests' pinned JavaScript: Debian's package, unless the
# installed Node.js brings its own (Debian's npm conflicts with such a one).
if [ "${1:-all}" != run ] && ! command -v npm >/dev/null; then missing+=(npm); fi
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
if [ "$(id -u)" -eq 0 ]; then as_root=(); else as_root=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
