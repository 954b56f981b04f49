#!/usr/bin/env bash
# The headless service: starts with no display, makes its token file 0600,
# serves the page and the API on 127.0.0.1, moves the panel when called with
# the token and not without, and stops on SIGTERM through the close path.
set -euo pipefail
panel=$1
command -v curl >/dev/null || { echo "SKIP: curl is not installed" >&2; exit 77; }
work=$(mktemp -d)
pid=
cleanup() {
  [[ -n $pid ]] && kill "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" QT_QPA_PLATFORM= \
  "$panel" --headless --serve 127.0.0.1:0 2>"$work/stderr" &
pid=$!
for _ in $(seq 100); do
  grep -q 'web panel at' "$work/stderr" && break
  kill -0 "$pid" 2>/dev/null || { cat "$work/stderr" >&2; echo "FAIL: the headless panel ended at start" >&2; exit 1; }
  sleep 0.1
done
url=$(grep -o 'http://[^ ]*' "$work/stderr")
port=$(sed -E 's|http://[^:]+:([0-9]+)/.*|\1|' <<<"$url")
token=${url##*#token=}
[[ $(stat -c %a "$work/config/stepper-panel/token") == 600 ]] || { echo "FAIL: token file not 0600" >&2; exit 1; }
[[ $(cat "$work/config/stepper-panel/token") == "$token" ]] || { echo "FAIL: printed token differs" >&2; exit 1; }

rpc() { curl -s --max-time 5 -H "Authorization: Bearer $token" -d "$1" "http://127.0.0.1:$port/api/rpc"; }
status=$(curl -s --max-time 5 -o /dev/null -w '%{http_code}' "http://127.0.0.1:$port/")
[[ $status == 200 ]] || { echo "FAIL: GET / answered $status" >&2; exit 1; }
status=$(curl -s --max-time 5 -o /dev/null -w '%{http_code}' \
  -d '{"jsonrpc":"2.0","method":"click","params":{"name":"cmd_B"},"id":1}' "http://127.0.0.1:$port/api/rpc")
[[ $status == 401 ]] || { echo "FAIL: a call without the token answered $status" >&2; exit 1; }
before=$(rpc '{"jsonrpc":"2.0","method":"state","params":{"name":"position_actual_V"},"id":1}')
[[ $before == *'"value":"0"'* ]] || { echo "FAIL: something moved without the token: $before" >&2; exit 1; }
rpc '{"jsonrpc":"2.0","method":"click","params":{"name":"cmd_B"},"id":2}' | grep -q '"result":"done"'
# Target B is 50 steps up: the real step timer moves it one step per tick.
for _ in $(seq 100); do
  now=$(rpc '{"jsonrpc":"2.0","method":"state","params":{"name":"position_actual_V"},"id":3}')
  [[ $now != *'"value":"0"'* ]] && break
  sleep 0.05
done
[[ $now != *'"value":"0"'* ]] || { echo "FAIL: the step timer did not move the panel: $now" >&2; exit 1; }
grep -q "$token" <(sed '/web panel at/d' "$work/stderr") && { echo "FAIL: the token appears again on stderr" >&2; exit 1; }

start=$(date +%s%N)
kill -TERM "$pid"
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.02; done
if kill -0 "$pid" 2>/dev/null; then echo "FAIL: still running 2 s after SIGTERM" >&2; exit 1; fi
wait "$pid" && code=0 || code=$?
pid=
[[ $code == 0 ]] || { echo "FAIL: exit status $code after SIGTERM" >&2; exit 1; }
echo "ok: headless served, moved with the token only, stopped $(( ($(date +%s%N) - start) / 1000000 )) ms after SIGTERM"
