#!/usr/bin/env bash
# Builds the browser edition into build-web/site/ and serves it at
# http://localhost:PORT/ with Python's http.server (Ctrl+C stops it).
#
#   scripts/web.sh [--port N] [--bind ADDRESS] [--build-only]
#   scripts/web.sh --scorm [--lang LL]
#
# The site is plain static files: copy build-web/site/ to any web server.
# build-web/morvanel-offline.html is the whole lesson in one file.
# By default only this computer can open the page; --bind 0.0.0.0 serves the
# local network too. --scorm builds the packages for learning platforms,
# build-web/morvanel-scorm12.zip and morvanel-scorm2004.zip, and stops;
# --lang fixes their pictures' language (else the learner's browser chooses).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
port=8000
bind=127.0.0.1
serve=1
scorm=0
lang=""
while [ $# -gt 0 ]; do
  case "$1" in
    --port)
      [ $# -ge 2 ] || { echo "web.sh: --port needs a number" >&2; exit 2; }
      port=$2
      shift 2
      ;;
    --bind)
      [ $# -ge 2 ] || { echo "web.sh: --bind needs an address" >&2; exit 2; }
      bind=$2
      shift 2
      ;;
    --build-only) serve=0; shift ;;
    --scorm) scorm=1; serve=0; shift ;;
    --lang)
      [ $# -ge 2 ] || { echo "web.sh: --lang needs a language code" >&2; exit 2; }
      lang=$2
      shift 2
      ;;
    -h|--help) sed -n '2,14s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) echo "web.sh: unknown argument $1 (try --help)" >&2; exit 2 ;;
  esac
done
if [ -n "$lang" ] && [ "$scorm" -eq 0 ]; then
  echo "web.sh: --lang goes with --scorm (the site itself takes lang= in its address)" >&2
  exit 2
fi
if [ -n "$lang" ] && ! [[ "$lang" =~ ^[a-z]{2,3}$ ]]; then
  echo "web.sh: --lang takes a language code such as ru, not $lang" >&2
  exit 2
fi
if ! [[ "$port" =~ ^[0-9]+$ ]] || [ "$port" -lt 1 ] || [ "$port" -gt 65535 ]; then
  echo "web.sh: --port takes a number from 1 to 65535, not $port" >&2
  exit 2
fi

# What building the page needs, not the test tool chain.
"$root/scripts/deps.sh" run web
# The font and the picture sets are drawn by native programs.
# The tests are built only once their tool chain is there (./scripts/test.sh installs it).
tests=OFF
if dpkg-query -W -f='${Status}' libgtest-dev 2>/dev/null | grep -q "install ok installed"; then
  tests=ON
fi
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMORVANEL_TESTS=$tests >/dev/null
cmake --build "$root/build" --target morvanel_font picture-sets
if [ -n "$lang" ] && [ ! -d "$root/build/pictures/$lang" ]; then
  echo "web.sh: no picture set for $lang (languages: $(ls "$root/build/pictures" | tr '\n' ' '))" >&2
  exit 2
fi
emcmake cmake -S "$root" -B "$root/build-web" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DMORVANEL_HOST_TOOLS_DIR="$root/build" -DMORVANEL_SCORM_LANG="$lang" >/dev/null
if [ "$scorm" -eq 1 ]; then
  cmake --build "$root/build-web" --target morvanel-scorm
  echo "Upload one of these to the learning platform (docs/lms.md):"
  ls -l "$root/build-web/morvanel-scorm12.zip" "$root/build-web/morvanel-scorm2004.zip"
  exit 0
fi
cmake --build "$root/build-web" --target morvanel-page

[ "$serve" -eq 1 ] || exit 0
host=$bind
[ "$bind" = 127.0.0.1 ] && host=localhost
# Every language the site has a set of, as the build found them.
languages=en
for catalogue in "$root"/po/*.po; do
  [ -f "$catalogue" ] && languages+="|$(basename "$catalogue" .po)"
done
echo "The lesson: http://$host:$port/  (lang=$languages, tail=... in the address; Ctrl+C stops)"
exec python3 -m http.server "$port" --bind "$bind" --directory "$root/build-web/site"
