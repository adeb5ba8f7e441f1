#!/usr/bin/env bash
# Installs the Debian packages that are missing, as root or through sudo.
#   deps.sh run    what building and running the lesson needs
#   deps.sh web    what building the page needs besides (scripts/web.sh)
#   deps.sh test   what the tests, the fuzzers and the window tests need besides
#                  (the page's build among them)
#   deps.sh        all of it
# Several groups may be named: deps.sh run web.
set -euo pipefail

run_packages=(
  cmake ninja-build g++ lld pkg-config
  libsdl2-dev libx11-dev libpng-dev zlib1g-dev libcairo2-dev
  console-setup-linux gettext libgettextpo-dev nlohmann-json3-dev
)
web_packages=(
  emscripten binaryen nodejs python3
)
test_packages=(
  clang googletest libgtest-dev libbenchmark-dev
  netpbm imagemagick xvfb xdotool x11-apps x11-utils libclang-rt-14-dev desktop-file-utils groff-base
  strace appstream reuse libxml2-utils
  # the fonts SDL's notice on a bare X server is lettered in
  xfonts-base
  node-ws chromium
)

[ $# -gt 0 ] || set -- all
packages=()
tests=0
for group in "$@"; do
  case "$group" in test|all) tests=1 ;; esac
  case "$group" in
    run) packages+=("${run_packages[@]}") ;;
    web) packages+=("${web_packages[@]}") ;;
    test) packages+=("${web_packages[@]}" "${test_packages[@]}") ;;
    all) packages+=("${run_packages[@]}" "${web_packages[@]}" "${test_packages[@]}") ;;
    *)
      echo "usage: $0 [run|web|test ...]" >&2
      exit 2
      ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# npm for the browser tests' pinned JavaScript: Debian's package, unless the
# installed Node.js brings its own (Debian's npm conflicts with such a one).
if [ "$tests" -eq 1 ] && ! command -v npm >/dev/null; then missing+=(npm); fi
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
if [ "$(id -u)" -eq 0 ]; then as_root=(); else as_root=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
