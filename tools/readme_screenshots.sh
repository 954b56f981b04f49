#!/usr/bin/env bash
# Takes the README's pictures of the real window under Xvfb:
#   tools/readme_screenshots.sh [PROGRAM] [DOCS_DIR]
# docs/panel-after-start-up.png  the panel a moment after start-up;
# docs/panel-during-a-move.png   the panel part-way through a move to Target B;
# docs/panel-and-mount.png       the whole screen: the panel and the simulated
#                                mount beside it, part-way through a move to Target C.
# The clock fields show the time the pictures are taken.
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/stepper-panel}
docs=${2:-docs}

for tool in xvfb-run xdotool import; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/deps.sh installs it)" >&2; exit 1; }
done

if [[ ${3:-} != --inside ]]; then
  # The panel alone, then the panel with the mount on a screen just wide enough.
  xvfb-run -a -s "-screen 0 1280x900x24" "$0" "$program" "$docs" --inside panel
  xvfb-run -a -s "-screen 0 1760x740x24" "$0" "$program" "$docs" --inside mount
  exit 0
fi

panel=
trap 'kill "$panel" 2>/dev/null || true' EXIT
window_of() { timeout 20 xdotool search --sync --name "$1" | head -n 1; }
# A target button: frame left (px) + the button's middle inside the frame.
click_target() { xdotool mousemove --window "$1" $(($2 + 80)) 240 click 1; }

if [[ $4 == panel ]]; then
  LC_ALL=C "$program" --no-mount >/dev/null 2>&1 &
  panel=$!
  window=$(window_of Dorvane)
  sleep 1.5
  import -window "$window" "$docs/panel-after-start-up.png"
  click_target "$window" 192  # Target B: 2 and 50 steps, 2.5 s.
  sleep 1.2
  import -window "$window" "$docs/panel-during-a-move.png"
else
  LC_ALL=C "$program" >/dev/null 2>&1 &
  panel=$!
  window=$(window_of Dorvane)
  window_of "Simulated mount" >/dev/null
  sleep 1.5
  click_target "$window" 368  # Target C: -4 and -50 steps.
  sleep 1.5
  import -window root "$docs/panel-and-mount.png"
fi
