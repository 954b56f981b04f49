#!/usr/bin/env bash
# A real window under Xvfb: start the panel, click "Target B" with a synthetic
# X click, let the move run, and read the window's pixels: the power indicator
# turns green, the lamps of the final coil phases (D1 and D5 for 2 and 50
# steps) are lit, and the button is green again on arrival.
set -euo pipefail
program=$1

for tool in xvfb-run xdotool import convert; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed" >&2
    exit 77
  fi
done

if [[ ${1:-} != --inside ]]; then
  # Wide enough for the panel at its own size with the mount's window beside
  # it (on a smaller screen the two are tabs of one window: small_screen_check.sh).
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" --inside "$program"
fi
program=$2
work=$(mktemp -d)
trap 'kill "$panel" 2>/dev/null || true; rm -rf "$work"' EXIT

# A state folder of its own: the run neither reads nor leaves a saved state (docs/state.md).
XDG_STATE_HOME="$work" LC_ALL=C "$program" >"$work/log" 2>&1 &
panel=$!
window=$(timeout 20 xdotool search --sync --name "Dorvane" | head -n 1)

# Colour of the window's pixel at x,y as "r,g,b".
pixel() {
  import -window "$window" "$work/shot.png"
  convert "$work/shot.png" -format "%[fx:int(255*p{$1,$2}.r)],%[fx:int(255*p{$1,$2}.g)],%[fx:int(255*p{$1,$2}.b)]" info:
}
expect() {
  local what=$1 x=$2 y=$3 want=$4 got
  got=$(pixel "$x" "$y")
  if [[ $got != "$want" ]]; then
    echo "FAIL: $what at ($x,$y) is $got, expected $want" >&2
    exit 1
  fi
  echo "ok: $what is $want"
}

sleep 1
expect "power indicator after start-up" 726 406 "255,0,0"
# Target B sits in frame B (192,112) at (16,96) inside it.
xdotool mousemove --window "$window" 272 240 click 1
sleep 0.5
expect "power indicator after the click" 726 406 "0,255,0"
expect "Target B under way" 214 214 "255,255,255"
sleep 4.5  # 50 vertical steps at 50 ms, with room for a slow (sanitized) build.
expect "lamp D1 (horizontal phase 2)" 288 548 "0,255,0"
expect "lamp D0" 288 460 "255,255,255"
expect "lamp D5 (vertical phase 2)" 636 548 "0,255,0"
expect "Target B arrived" 214 214 "0,255,0"
cp "$work/shot.png" "${SCREENSHOT:-/dev/null}" 2>/dev/null || true
