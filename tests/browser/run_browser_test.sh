#!/usr/bin/env bash
# Runs a browser test: run_browser_test.sh PANEL [TEST.mjs [COMPARE]] (the
# default web_panel_test.mjs; web_likeness_test.mjs needs web_window_compare).
# Installs puppeteer-core from the lock file when it is missing (never a
# browser download: Debian's chromium is used).
set -euo pipefail
panel=$1 tests=${2:-web_panel_test.mjs} compare=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
for tool in node npm /usr/bin/chromium; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/deps.sh installs it)" >&2; exit 77; }
done
# npm's cache and the browser's crash reports, settings and caches go to a
# home of this run's own, removed at the end, not to the user's.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch XDG_CONFIG_HOME=$scratch/config XDG_STATE_HOME=$scratch/state \
  XDG_CACHE_HOME=$scratch/cache npm_config_cache=$scratch/npm
cd "$here"
if [[ ! -d node_modules/puppeteer-core || package-lock.json -nt node_modules/.package-lock.json ]]; then
  PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
fi
PANEL=$panel COMPARE=$compare MOUNT_PROFILE=$here/../../profiles/28byj-48.toml node --test --test-concurrency=1 "$tests"
