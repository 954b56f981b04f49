#!/usr/bin/env bash
# The real window under Xvfb started with the 28BYJ-48 mount profile: its
# captions say that motor's step, revolution and range, read on the pixels by
# profile_captions_check.
set -euo pipefail

source "$(dirname "$0")/under_xvfb.sh"
program=$2 checker=$3 profile=$4
work=$(mktemp -d)
trap 'kill "$panel" 2>/dev/null || true; rm -rf "$work"' EXIT

# A state folder of its own: the run neither reads nor leaves a saved state (docs/state.md).
XDG_STATE_HOME="$work" LC_ALL=C "$program" --no-mount --mount "$profile" >"$work/log" 2>&1 &
panel=$!
window=$(timeout 20 xdotool search --sync --name "Dorvane" | head -n 1)
sleep 1
import -window "$window" "$work/shot.png"
if ! "$checker" "$work/shot.png" "$profile"; then
  cp "$work/shot.png" "${FAILED_SHOT:-/dev/null}" 2>/dev/null || true
  exit 1
fi
