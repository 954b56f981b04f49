#!/usr/bin/env bash
# Runs the walk-through of the operator's guide as it is written:
#   tests/operating_guide_check.sh PROGRAM docs/operating.md
# Every fenced block of the guide whose first line is "# walk-through ..." is
# a batch script, and the fenced block after it is what that script prints.
# The scripts run in the guide's order on one state file, as one operator
# working through the tasks with restarts in between, and each one's output
# must match its block exactly (and the run end with exit 0). So the guide's
# steps and what it says they show cannot drift from what the panel does.
set -uo pipefail
program=$1
guide=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Split the guide's fenced blocks into work/block.N, in order.
awk -v out="$work/block" '
  /^```/ { if (inside) { inside = 0; close(file) } else { inside = 1; file = out "." ++n; printf "" > file } next }
  inside { print > file }
' "$guide"

scripts=0 failed=0
block=1
while [[ -e $work/block.$block ]]; do
  if head -n 1 "$work/block.$block" | grep -q '^# walk-through'; then
    script=$work/block.$block expected=$work/block.$((block + 1))
    title=$(head -n 1 "$script")
    if [[ ! -e $expected ]]; then
      echo "FAIL: no block of output follows \"$title\" in $guide" >&2
      exit 1
    fi
    scripts=$((scripts + 1))
    LC_ALL=C "$program" --script "$script" --state "$work/state.json" >"$work/actual" 2>"$work/stderr"
    status=$?
    if [[ $status -ne 0 ]] || ! diff -u "$expected" "$work/actual"; then
      echo "FAIL: \"$title\" (exit $status) does not print what $guide says" >&2
      cat "$work/stderr" >&2
      failed=1
    else
      echo "ok: $title"
    fi
    block=$((block + 2))
  else
    block=$((block + 1))
  fi
done

# The guide walks through three tasks, the second one across a restart.
if [[ $scripts -ne 4 ]]; then
  echo "FAIL: $guide holds $scripts walk-through scripts, 4 expected" >&2
  exit 1
fi
exit $failed
