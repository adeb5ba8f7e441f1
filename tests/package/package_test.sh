#!/usr/bin/env bash
# Builds the Debian package from a build tree, unpacks it into a scratch root
# and runs what it installed, as a learner who may not write beside the
# program: the installed pictures of the locale's language, the module's files
# in the learner's data directory, a host's own directory as DOS had it.
#
#   package_test.sh BUILD_DIR [CPACK]
# Exit status 77 (skipped) when dpkg-deb is missing.
set -euo pipefail

build=${1:?usage: package_test.sh BUILD_DIR [CPACK]}
cpack=${2:-cpack}

if ! command -v dpkg-deb >/dev/null; then
  echo "SKIPPED: dpkg-deb is missing; install the Debian package dpkg to test the package"
  exit 77
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/morvanel-package-XXXXXX")
trap 'chmod -R u+w "$scratch"; rm -rf "$scratch"' EXIT
chmod 755 "$scratch"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
check() {  # check DESCRIPTION COMMAND...
  local what=$1
  shift
  "$@" || fail "$what"
}
differ() { ! cmp -s "$1" "$2"; }

# --- the package ---------------------------------------------------------------
if ! "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1
then
  cat "$scratch/cpack.log"
  echo "FAIL: cpack could not build the package"
  exit 1
fi
debs=("$scratch"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: no single .deb in ${debs[*]}"; exit 1; }
deb=${debs[0]}
echo "package: $(basename "$deb")"

check "package name" [ "$(dpkg-deb -f "$deb" Package)" = morvanel ]
depends=$(dpkg-deb -f "$deb" Depends)
check "dependencies name the C library and libpng: '$depends'" \
  grep -q 'libc6.*libpng\|libpng.*libc6' <<<"$depends"
twice=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//' | sort | uniq -d)
check "no package is named twice among the dependencies: '$twice'" [ -z "$twice" ]
maintainer=$(dpkg-deb -f "$deb" Maintainer)
check "the maintainer is a name and an address, not a placeholder: '$maintainer'" \
  bash -c '[[ $1 =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ && $1 != *localhost* ]]' _ "$maintainer"

root=$scratch/root
dpkg-deb -x "$deb" "$root"
for file in usr/bin/morvanel usr/bin/morvanel-host usr/bin/morvanel-pictures \
  usr/share/morvanel/pictures/en/A-2.pcx usr/share/morvanel/pictures/ru/A-2.pcx \
  usr/share/morvanel/pictures/uk/A-2.pcx usr/share/morvanel/pictures/de/A-2.pcx \
  usr/share/morvanel/pictures/uk/title.txt \
  usr/share/man/man1/morvanel.1.gz usr/share/man/man1/morvanel-host.1.gz \
  usr/share/man/man1/morvanel-pictures.1.gz \
  usr/share/applications/morvanel.desktop usr/share/icons/hicolor/scalable/apps/morvanel.svg \
  usr/share/metainfo/org.morvanel.Morvanel.metainfo.xml usr/share/doc/morvanel/copyright \
  usr/share/doc/morvanel/CREDITS; do
  check "the package holds /$file" [ -s "$root/$file" ]
done

# The menu entry starts the installed program in the installed data directory.
desktop=$root/usr/share/applications/morvanel.desktop
for line in 'Exec=morvanel --desktop' Icon=morvanel Path=/usr/share/morvanel Type=Application; do
  check "the menu entry has $line" grep -qx "$line" "$desktop"
done
check "desktop-file-validate accepts the menu entry" desktop-file-validate "$desktop"
# The entry's translations are msgfmt's, from po/: the Russian name is ru.po's.
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
russian=$(sed -n '/^msgid "The Living Pond"$/{n;s/^msgstr "\(..*\)"$/\1/p;}' "$source_dir/po/ru.po")
check "ru.po names the lesson" [ -n "$russian" ]
check "the menu entry's Russian name is ru.po's ($russian)" grep -qxF "Name[ru]=$russian" "$desktop"
metainfo=$root/usr/share/metainfo/org.morvanel.Morvanel.metainfo.xml
check "appstreamcli accepts the metainfo" appstreamcli validate --no-net "$metainfo"
check "the metainfo launches the menu entry" grep -q '<launchable type="desktop-id">morvanel.desktop</launchable>' "$metainfo"
check "the metainfo's Russian name is ru.po's" grep -qF "<name xml:lang=\"ru\">$russian</name>" "$metainfo"
check "the copyright file is in the copyright format" \
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  "$root/usr/share/doc/morvanel/copyright"
check "the copyright file gives Terminus Font's licence" grep -q 'SIL OPEN FONT LICENSE Version 1.1' \
  "$root/usr/share/doc/morvanel/copyright"

# The manual pages name the installed paths and format without a warning.
check "the manual page names the installed pictures" \
  grep -q '^\.I /usr/share/morvanel/pictures/en$' <(gzip -dc "$root/usr/share/man/man1/morvanel.1.gz")
if command -v groff >/dev/null; then
  for page in morvanel morvanel-host morvanel-pictures; do
    warnings=$(gzip -dc "$root/usr/share/man/man1/$page.1.gz" | groff -man -Tutf8 -ww -z 2>&1)
    check "$page.1 formats without warnings: $warnings" [ -z "$warnings" ]
  done
fi

# --- the installed program, run as a learner -----------------------------------
home=$scratch/home
mkdir -p "$home/start"
if [ "$(id -u)" -eq 0 ]; then
  # Root writes anywhere; the learner is someone else.
  if ! command -v setpriv >/dev/null; then
    echo "SKIPPED: running as root without setpriv, so no run can be made as a learner"
    exit 77
  fi
  chown -R nobody "$home"
  learner=(setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups)
else
  learner=()
fi
chmod a-w "$root/usr/bin"

printf 'wait-step 0C09\nshot title.png\nkey ctrl-break\n' >"$home/start/title.txt"
# run NAME LOCALE [ENV=VALUE...] -- [ARG...]: a headless run to the title from
# home/start (or from the directory in RUN_FROM); the shot is kept as NAME.png.
run() {
  local name=$1 locale=$2
  shift 2
  local extra_env=()
  while [ "$1" != -- ]; do extra_env+=("$1"); shift; done
  shift
  local from=${RUN_FROM:-$home/start}
  local status=0
  (cd "$from" && env -i PATH=/usr/bin:/bin HOME="$home" LANG="$locale" "${extra_env[@]}" \
    "${learner[@]}" "$root/usr/bin/morvanel" --headless --script "$home/start/title.txt" \
    --trace "$home/start/$name.trace" "$@" >"$home/start/$name.out" 2>&1) || status=$?
  if [ "$status" -ne 255 ]; then
    fail "$name: exit status $status, not 255 (Ctrl-Break at the title)"
    cat "$home/start/$name.out"
  fi
  check "$name: the trace shows the title's step code 0C09" grep -qx 0C09 "$home/start/$name.trace"
  check "$name: the trace ends with the exit code" grep -qx 'exit 255' "$home/start/$name.trace"
  mv "$from/title.png" "$home/start/$name.png" 2>/dev/null || fail "$name: no screenshot"
}

data=$home/.local/share/morvanel
run english C.UTF-8 --
check "the module's files go to ~/.local/share/morvanel" [ -f "$data/MORVANEL.v" ]
check "... and its name list" [ -f "$data/MORVANEL.nv" ]
check "... in a directory only the learner may read" [ "$(stat -c %a "$data")" = 700 ]
check "nothing is written beside the installed program" \
  [ -z "$(find "$root/usr/bin" -iname 'morvanel.*')" ]

# A run that is not headless is handed over to the installed window program,
# the one the manual page names: without a display, it is what answers.
window_program=$(gzip -dc "$root/usr/share/man/man1/morvanel.1.gz" | sed -n 's|^\.I \(/.*/morvanel-window\)$|\1|p')
check "the manual page names an installed window program ($window_program)" \
  [ -n "$window_program" ] && [ -x "$root$window_program" ]
window_out=$(cd "$home/start" && env -i PATH=/usr/bin:/bin HOME="$home" "${learner[@]}" \
  "$root/usr/bin/morvanel" 2>&1) || true
check "without a display the window program says so: $window_out" \
  grep -q 'no display to open a window on' <<<"$window_out"

run russian ru_RU.UTF-8 XDG_DATA_HOME="$home/xdg" --
check "XDG_DATA_HOME chooses the learner's data directory" [ -f "$home/xdg/morvanel/MORVANEL.v" ]

sets=$root/usr/share/morvanel/pictures
run english-named C.UTF-8 -- --chdir "$sets/en"
run russian-named C.UTF-8 -- --chdir "$sets/ru"
run russian-by-lang en_GB.UTF-8 -- --lang ru
run ukrainian uk_UA.UTF-8 --
run ukrainian-named C.UTF-8 -- --chdir "$sets/uk"
check "the English locale shows the English set" cmp -s "$home/start/english.png" "$home/start/english-named.png"
check "the Russian locale shows the Russian set" cmp -s "$home/start/russian.png" "$home/start/russian-named.png"
check "--lang ru overrides the locale" cmp -s "$home/start/russian-by-lang.png" "$home/start/russian-named.png"
check "the Ukrainian locale shows the Ukrainian set" cmp -s "$home/start/ukrainian.png" "$home/start/ukrainian-named.png"
check "the two sets differ on the title" differ "$home/start/english.png" "$home/start/russian.png"

# A host starts the program from its own directory with its own pictures and
# keeps the module's files there: the locale and the installed sets play no part.
host=$home/host
mkdir -p "$host"
cp "$sets"/ru/* "$host/"
[ "$(id -u)" -eq 0 ] && chown -R nobody "$host"
RUN_FROM=$host run host en_US.UTF-8 -- --module-dir . -- DIFF
check "the host's pictures are shown" cmp -s "$home/start/host.png" "$home/start/russian-named.png"
check "the module's files are in the host's directory" [ -f "$host/MORVANEL.v" ]

help=$("$root/usr/bin/morvanel" --help)
for word in DIFF load save MORVANEL.dtf MORVANEL.ds XDG_DATA_HOME wait-step 124 125; do
  check "--help names $word" grep -q -- "$word" <<<"$help"
done
check "the installed morvanel-host converts a value" \
  [ "$("$root/usr/bin/morvanel-host" real48 5)" = "830000000020  5.0000000000E+00" ]
for set in "$sets"/*; do
  check "the installed morvanel-pictures passes the installed set $(basename "$set")" \
    "$root/usr/bin/morvanel-pictures" check "$set"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "package installed and ran: all checks passed"
