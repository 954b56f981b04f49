#!/usr/bin/env bash
# The real window under Xvfb: screenshots of the panel after start-up and
# during a move to Target B (lamps lit), each read by window_pixels_check
# (banner lines, frame captions, field borders, outlines, lamp captions).
set -euo pipefail

source "$(dirname "$0")/under_xvfb.sh"
program=$2 checker=$3
work=$(mktemp -d)
trap 'kill "$panel" 2>/dev/null || true; rm -rf "$work"' EXIT

# A state folder of its own: the run neither reads nor leaves a saved state (docs/state.md).
XDG_STATE_HOME="$work" LC_ALL=C "$program" --no-mount >"$work/log" 2>&1 &
panel=$!
window=$(timeout 20 xdotool search --sync --name "Dorvane" | head -n 1)

check() {
  local what=$1
  import -window "$window" "$work/shot.png"
  if ! "$checker" "$work/shot.png"; then
    echo "FAIL: the window's pixels $what" >&2
    cp "$work/shot.png" "${FAILED_SHOT:-/dev/null}" 2>/dev/null || true
    exit 1
  fi
}

sleep 1
check "after start-up"
# Target B sits in frame B (192,112) at (16,96) inside it.
xdotool mousemove --window "$window" 272 240 click 1
sleep 1
check "during the move to Target B"
