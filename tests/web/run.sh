#!/usr/bin/env bash
# Runs one of the page's browser tests. Without Chromium, Node's WebSocket
# module or a built site it skips, saying why (exit 77), except where the
# WebAssembly edition is required (MORVANEL_REQUIRE_WEB=1, as scripts/test.sh
# sets, or CI=true): there it fails.
set -uo pipefail
test_script=$1
site_dir=$2
shift 2
missing=""
[ -x "${MORVANEL_CHROMIUM:-/usr/bin/chromium}" ] || missing="chromium"
command -v node >/dev/null || missing="$missing node"
[ -d /usr/share/nodejs/ws ] || missing="$missing node-ws"
compgen -G "$site_dir/morvanel.*.wasm" >/dev/null || missing="$missing the site ($site_dir: build it with scripts/web.sh --build-only)"
# What one test needs besides (MORVANEL_WEB_NEEDS, space-separated): a path
# that must exist, or a command.
for need in ${MORVANEL_WEB_NEEDS:-}; do
  case "$need" in
    /*) [ -e "$need" ] || missing="$missing $need" ;;
    *) command -v "$need" >/dev/null || missing="$missing $need" ;;
  esac
done
if [ -n "$missing" ]; then
  missing=${missing# }
  if [ "${CI:-}" = "true" ] || [ "${MORVANEL_REQUIRE_WEB:-}" = 1 ]; then
    echo "cannot run, and the browser edition is required here: missing $missing"
    exit 1
  fi
  echo "skipped: missing $missing"
  exit 77
fi
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
exec node "$test_script" "$site_dir" "$@"
