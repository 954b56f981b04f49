#!/usr/bin/env bash
# Golden runs of the batch mode with --state: CASE.1.script, CASE.2.script,
# ... run one after the other on one state file (each a restart), and all
# they printed is compared with CASE.expected: per run its standard output,
# its standard error under "--- stderr", "exit N", then the state file under
# "--- state file". CASE.state, when present, is the state file before the
# first run. A line "# args: ..." in a script adds arguments (--fresh, --port).
# The temporary folder prints as STATE_DIR. UPDATE_GOLDEN=1 rewrites CASE.expected.
set -uo pipefail
program=$1
case_path=$2  # tests/persist/golden/CASE
expected=$case_path.expected

work=$(mktemp -d)
actual=$work/actual
trap 'rm -rf "$work"' EXIT
state=$work/state.json
[[ -f $case_path.state ]] && cp "$case_path.state" "$state"

for script in "$case_path".[0-9].script; do
  args=$(sed -n 's/^# args: //p' "$script" | head -n 1)
  # shellcheck disable=SC2086
  LC_ALL=C "$program" --script "$script" --state "$state" $args >"$work/out" 2>"$work/err"
  status=$?
  {
    echo "=== $(basename "$script")"
    cat "$work/out"
    if [[ -s $work/err ]]; then
      echo "--- stderr"
      cat "$work/err"
    fi
    echo "exit $status"
    echo "--- state file"
    if [[ -f $state ]]; then cat "$state"; else echo "(none)"; fi
  } | sed "s|$work|STATE_DIR|g" >>"$actual"
done
# Files set aside stay beside the state file.
(cd "$work" && ls -1 | grep -v -x -e actual -e out -e err) | sed 's/^/file /' >>"$actual"

if [[ ${UPDATE_GOLDEN:-0} == 1 ]]; then
  cp "$actual" "$expected"
  echo "updated $expected"
  exit 0
fi
if ! diff -u "$expected" "$actual"; then
  echo "golden output differs for $case_path (UPDATE_GOLDEN=1 rewrites it after review)" >&2
  exit 1
fi
