#!/usr/bin/env bash
# The real window on small screens under Xvfb, without a window manager and
# with one (evilwm): at 800x480 and 1366x768 the panel scales down to fit
# the screen; every control lies whole on the screen and the simulated
# mount's window covers none of them (it opens beside the panel or as a tab
# of the same window); and xdotool clicks reach them: each button shows
# pressed under the pointer, Energize and STOP switch the power indicator.
#   small_screen_check.sh PANEL PANEL_BOXES
set -euo pipefail

for tool in xvfb-run xdotool import convert; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed" >&2
    exit 77
  fi
done
program=$1 boxes=$2

if [[ ${3:-} != --inside ]]; then
  wms=(none)
  if command -v evilwm >/dev/null; then wms+=(evilwm); else echo "note: evilwm is not installed: no run with a window manager"; fi
  for screen in 800x480 1366x768; do
    for wm in "${wms[@]}"; do
      xvfb-run -a -s "-screen 0 ${screen}x24" "$0" "$program" "$boxes" --inside "$screen" "$wm"
    done
  done
  exit 0
fi

screen=$4 wm=$5
work=$(mktemp -d)
trap 'kill $panel ${wm_pid:-} 2>/dev/null || true; rm -rf "$work"' EXIT
if [[ $wm != none ]]; then
  "$wm" >/dev/null 2>&1 &
  wm_pid=$!
  sleep 0.5
fi
# A state folder of its own: the run neither reads nor leaves a saved state.
XDG_STATE_HOME="$work" LC_ALL=C "$program" >"$work/log" 2>&1 &
panel=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name "Dorvane" | head -n 1)
sleep 1.5  # The window manager's placement, then the fit to the screen.
read -r sw sh < <(xdotool getdisplaygeometry)
eval "$(xdotool getwindowgeometry --shell "$window")"  # X, Y, WIDTH, HEIGHT: the client area.
fail() {
  echo "FAIL ($screen, window manager: $wm): $*" >&2
  cp "$work/shot.png" "${FAILED_SHOT:-/dev/null}" 2>/dev/null || true
  exit 1
}
shot() { import -window root "$work/shot.png"; }
colour() {  # X Y: the screen's pixel as "r,g,b".
  convert "$work/shot.png" -format "%[fx:int(255*p{$1,$2}.r)],%[fx:int(255*p{$1,$2}.g)],%[fx:int(255*p{$1,$2}.b)]" info:
}
(( X >= 0 && Y >= 0 && X + WIDTH <= sw && Y + HEIGHT <= sh )) ||
  fail "the window, ${WIDTH}x$HEIGHT at $X,$Y, leaves the ${sw}x$sh screen"

# Where the panel is: the whole client area, or below the tab bar when the
# mount is a tab (found where the Automation button's raised bevel, a white
# row over the panel's grey, then lies).
shot
mount=$(xdotool search --onlyvisible --name "Simulated mount" 2>/dev/null | head -n 1 || true)
top=0
if [[ -z $mount ]]; then
  for top in $(seq 10 60) fail; do
    [[ $top == fail ]] && fail "tabbed, but no panel found below a tab bar"
    read -r _ _ bx by bw _ < <("$boxes" "$WIDTH" $((HEIGHT - top)) | grep '^cmd_AUTO ')
    [[ $(colour $((X + bx + bw / 2)) $((Y + top + by))) == 255,255,255 &&
       $(colour $((X + bx + bw / 2)) $((Y + top + by - 1))) != 255,255,255 ]] && break
  done
fi
echo "$screen, window manager $wm: panel ${WIDTH}x$((HEIGHT - top)) at $X,$((Y + top)); mount: ${mount:+its own window}${mount:-a tab}"
"$boxes" "$WIDTH" $((HEIGHT - top)) >"$work/boxes"

if [[ -n $mount ]]; then
  eval "$(xdotool getwindowgeometry --shell "$mount" | sed 's/^/M/')"
fi
while read -r name kind left upper width height; do
  x=$((X + left)) y=$((Y + top + upper))
  (( x >= 0 && y >= 0 && x + width <= sw && y + height <= sh )) || fail "$name lies off the screen at $x,$y"
  (( width >= 8 && height >= 8 )) || fail "$name is only ${width}x$height"
  if [[ -n $mount ]] && (( x < MX + MWIDTH && MX < x + width && y < MY + MHEIGHT && MY < y + height )); then
    fail "the mount's window covers $name"
  fi
done <"$work/boxes"

# Every button pressed under the pointer shows sunken: its top left bevel dark.
# (Released off the button, so that nothing is clicked.)
while read -r name kind left upper width height; do
  [[ $kind == button ]] || continue
  x=$((X + left)) y=$((Y + top + upper))
  xdotool mousemove $((x + width / 2)) $((y + height / 2)) mousedown 1
  sleep 0.15
  shot
  xdotool mousemove $((sw - 1)) $((sh - 1)) mouseup 1
  [[ $(colour $((x + width / 2)) $((y))) == 0,0,0 ]] || fail "pressing $name does not press it"
done <"$work/boxes"

# Clicks that change what the power indicator shows.
click() {
  read -r _ _ left upper width height < <(grep "^$1 " "$work/boxes")
  xdotool mousemove $((X + left + width / 2)) $((Y + top + upper + height / 2)) click 1
  sleep 0.5
}
indicator() {
  read -r _ _ left upper width height < <(grep '^cmd_POWER_IND ' "$work/boxes")
  shot
  colour $((X + left + 4)) $((Y + top + upper + 4))
}
[[ $(indicator) == 255,0,0 ]] || fail "the power indicator is not red after start-up"
click cmd_ENERGIZE
[[ $(indicator) == 0,255,0 ]] || fail "a click on Energize did not switch the power on"
click Image_STOP
[[ $(indicator) == 255,0,0 ]] || fail "a click on STOP did not switch the power off"
echo "ok: $(wc -l <"$work/boxes") controls on the screen, uncovered; every button presses; Energize and STOP click"
