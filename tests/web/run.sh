#!/usr/bin/env bash
# Runs one of the page's browser tests. Without Chromium, Node's WebSocket
# module or a built site it skips, saying why (exit 77), except under CI,
# which installs them all and so must run the tests.
set -uo pipefail
test_script=$1
site_dir=$2
shift 2
missing=""
[ -x "${MORVANEL_CHROMIUM:-/usr/bin/chromium}" ] || missing="chromium"
command -v node >/dev/null || missing="$missing node"
[ -d /usr/share/nodejs/ws ] || missing="$missing node-ws"
[ -f "$site_dir/morvanel.wasm" ] || missing="$missing the site ($site_dir: build it with scripts/web.sh --build-only)"
if [ -n "$missing" ]; then
  echo "skipped: missing$( [ "${missing:0:1}" = " " ] || echo " ")$missing"
  [ "${CI:-}" = "true" ] && exit 1
  exit 77
fi
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
exec node "$test_script" "$site_dir" "$@"
