#!/usr/bin/env bash
# Draws the numbered callouts of docs/operating.md onto a picture of the panel:
#   tools/label_panel.sh [PROGRAM] [PICTURE] [OUTPUT]
# defaults: build/stepper-panel, docs/panel-after-start-up.png (taken by
# tools/readme_screenshots.sh), docs/panel-labelled.png.
#
# Each marker goes where the layout table puts its element. The program
# serves that table as /layout.json (in pixels, frames resolved), so the
# script starts it headless on a free loopback port, in a scratch folder of
# its own (state, token and settings), reads the table and stops it again.
# The picture must be the window's client area at 96 dpi, as the screenshot
# script takes it: one layout pixel is one picture pixel.
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/stepper-panel}
picture=${2:-docs/panel-after-start-up.png}
output=${3:-docs/panel-labelled.png}

for tool in convert identify curl jq; do
  command -v "$tool" >/dev/null || {
    echo "$tool is not installed: sudo apt-get install imagemagick curl jq" >&2
    exit 1
  }
done
[[ -x $program ]] || {
  echo "$program is not built: cmake --build build --target stepper-panel" >&2
  exit 1
}

# The callouts: number, element (its external name), and the corner or side
# of the element the marker sits on (nw n ne w c e sw s se). The numbers are
# the ones docs/operating.md explains; a number may mark several elements.
callouts='
1 txt_HA e
1 txt_VA e
2 cmd_A nw
2 cmd_B nw
2 cmd_C nw
3 cmd_D nw
4 txt_command_h ne
4 txt_command_v ne
5 cmd_H ne
5 cmd_V ne
6 txt_actual_h e
6 txt_actual_v e
7 Image_H_DEC s
7 Image_H_INC s
7 Image_V_DEC s
7 Image_V_INC s
8 LED_MIN nw
8 LED_MAX ne
9 D3 nw
9 D7 nw
10 cmd_RESET_H se
10 cmd_RESET_V se
11 cmd_AUTO nw
12 cmd_SEQUENCE sw
13 txt_AUTO e
14 txt_CYCLE e
15 txt_interval e
16 txt_DELAY e
17 cmd_ENERGIZE ne
18 cmd_POWER_IND ne
19 Image_STOP nw
20 txt_DATE nw
20 txt_TIME nw
21 txt_TIMER nw
22 txt_BATT_SAV sw
23 cmd_BATT_MANAGER nw
'

scratch=$(mktemp -d)
server=
cleanup() {
  [[ -n $server ]] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

XDG_STATE_HOME=$scratch/state XDG_CONFIG_HOME=$scratch/config \
  "$program" --headless --serve 127.0.0.1:0 --state "$scratch/state.json" --token-file "$scratch/token" \
  2>"$scratch/said" &
server=$!
address=
for _ in $(seq 100); do
  address=$(grep -o 'http://127\.0\.0\.1:[0-9]*' "$scratch/said" | head -n 1 || true)
  [[ -n $address ]] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.1
done
[[ -n $address ]] || {
  echo "the panel did not start its web server; it said:" >&2
  cat "$scratch/said" >&2
  exit 1
}
curl -fsS "$address/layout.json" >"$scratch/layout.json"

# Every element's box in window pixels: an element inside a frame is placed
# from the frame's corner.
boxes=$(jq -r '
  (.items | map({(.name): .}) | add) as $by
  | .items[]
  | (if .frame then $by[.frame] else {x: 0, y: 0} end) as $f
  | "\(.name) \(.x + $f.x) \(.y + $f.y) \(.w) \(.h)"' "$scratch/layout.json")

# A margin round the picture, in the window's background colour, keeps the
# markers at its edges whole.
margin=16
read -r width height < <(identify -format '%w %h\n' "$picture")
width=$((width + 2 * margin)) height=$((height + 2 * margin))
radius=12
draw=()
while read -r number name anchor; do
  [[ -n $number ]] || continue
  read -r _ x y w h < <(grep "^$name " <<<"$boxes") || {
    echo "no element $name in the layout table" >&2
    exit 1
  }
  case $anchor in
    nw) cx=$x cy=$y ;;
    n) cx=$((x + w / 2)) cy=$y ;;
    ne) cx=$((x + w)) cy=$y ;;
    w) cx=$x cy=$((y + h / 2)) ;;
    c) cx=$((x + w / 2)) cy=$((y + h / 2)) ;;
    e) cx=$((x + w + radius)) cy=$((y + h / 2)) ;;
    sw) cx=$x cy=$((y + h)) ;;
    s) cx=$((x + w / 2)) cy=$((y + h)) ;;
    se) cx=$((x + w)) cy=$((y + h)) ;;
    *) echo "unknown anchor $anchor for $name" >&2 && exit 1 ;;
  esac
  cx=$((cx + margin)) cy=$((cy + margin))
  # A red disc with a white rim, the number centred on it.
  draw+=(-fill '#c8102e' -stroke white -strokewidth 2 -draw "circle $cx,$cy $((cx + radius)),$cy")
  # With the gravity at the centre, the offset places the text's centre.
  offset=$(printf '%+d%+d' $((cx - width / 2)) $((cy - height / 2)))
  draw+=(-stroke none -fill white -gravity Center -annotate "$offset" "$number")
done <<<"$callouts"

convert "$picture" -bordercolor '#efefef' -border "$margin" -font DejaVu-Sans-Bold -pointsize 14 "${draw[@]}" -strip "$output"
echo "wrote $output"
