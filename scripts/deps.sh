#!/usr/bin/env bash
# Installs the Debian packages the build, the lesson and the tests need, when
# any is missing. Runs apt-get as root, or through sudo.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang pkg-config
  libsdl2-dev libpng-dev zlib1g-dev libcairo2-dev
  googletest libgtest-dev libbenchmark-dev
  console-setup-linux
  netpbm xvfb xdotool x11-apps x11-utils libclang-rt-14-dev desktop-file-utils groff-base
  emscripten binaryen nodejs node-ws chromium
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
if [ "$(id -u)" -eq 0 ]; then as_root=(); else as_root=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
