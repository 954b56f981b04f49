#!/usr/bin/env bash
# A --state name that is not the panel's to replace stops the program before
# it starts: exit 2, a message naming the path, and nothing renamed,
# truncated or made beside it.
set -uo pipefail
program=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_STATE_HOME=$scratch/xdg-state XDG_CONFIG_HOME=$scratch/xdg-config
work=$scratch/user  # The user's files, which must stay as they are.
mkdir -p "$work/photos" && echo "holiday" >"$work/photos/beach.jpg"
printf 'export PATH=$HOME/bin:$PATH\n' >"$work/.profile"
mkfifo "$work/fifo"
echo "wait 100" >"$scratch/script"
status=0
for path in "$work/photos" "$work/.profile" "$work/fifo" /; do
  before=$(cd "$work" && ls -laR --time-style=+%s . | sha256sum)
  timeout 20 "$program" --script "$scratch/script" --state "$path" >"$scratch/out" 2>"$scratch/err"
  code=$?
  after=$(cd "$work" && ls -laR --time-style=+%s . | sha256sum)
  if [[ $code != 2 ]] || ! grep -qF -- "--state $path " "$scratch/err" || [[ $before != "$after" ]]; then
    echo "--state $path: exit $code, files changed: $([[ $before != "$after" ]] && echo yes || echo no)"
    cat "$scratch/err"
    status=1
  fi
done
[[ $(cat "$work/.profile") == 'export PATH=$HOME/bin:$PATH' ]] || { echo ".profile was changed"; status=1; }
((status == 0)) && echo "--state: every foreign file refused and left as it was"
exit $status
