#!/usr/bin/env bash
# Runs one golden batch script and compares everything it printed (standard
# output, then standard error under "--- stderr", then "exit N") with the
# checked-in CASE.expected. Extra arguments for the program come from a line
# "# args: ..." in the script (SOURCE_DIR: the source tree). UPDATE_GOLDEN=1
# rewrites the expected file.
set -uo pipefail
program=$1
script=$2
expected=${script%.script}.expected
args=$(sed -n 's/^# args: //p' "$script" | head -n 1)
# SOURCE_DIR in the arguments names the source tree (profiles/, ...).
args=${args//SOURCE_DIR/$(cd "$(dirname "$0")/../.." && pwd)}

out=$(mktemp) err=$(mktemp) actual=$(mktemp)
trap 'rm -f "$out" "$err" "$actual"' EXIT
# shellcheck disable=SC2086
LC_ALL=C "$program" --script "$script" $args >"$out" 2>"$err"
status=$?
{
  cat "$out"
  if [[ -s $err ]]; then
    echo "--- stderr"
    cat "$err"
  fi
  echo "exit $status"
} >"$actual"

if [[ ${UPDATE_GOLDEN:-0} == 1 ]]; then
  cp "$actual" "$expected"
  echo "updated $expected"
  exit 0
fi
if ! diff -u "$expected" "$actual"; then
  echo "golden output differs for $script (UPDATE_GOLDEN=1 rewrites it after review)" >&2
  exit 1
fi
