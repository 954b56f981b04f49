#!/usr/bin/env bash
# --mount on the program's command line: a bad profile stops the program with
# exit 2 and one line naming the file, before the script runs; and with
# profiles/classic.toml every golden batch script prints exactly what it
# prints without --mount (the classic profile changes nothing anywhere).
set -uo pipefail
program=$1
source_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() {
  echo "FAIL: $*" >&2
  status=1
}
script=$source_dir/tests/golden/target_b.script

# A bad profile, a missing one and a folder: exit 2, nothing run, the path named.
printf '[horizontal]\nmotor_steps = 200\nmax_speed = 36\n[vertical]\nmotor_steps = 3\nmax_speed = 36\n' \
  >"$work/bad.toml"
mkdir "$work/folder.toml"
for profile in "$work/bad.toml" "$work/missing.toml" "$work/folder.toml"; do
  LC_ALL=C "$program" --script "$script" --mount "$profile" >"$work/out" 2>"$work/err"
  code=$?
  [[ $code == 2 ]] || fail "--mount $profile: exit $code, not 2"
  [[ -s $work/out ]] && fail "--mount $profile: the script ran: $(head -n 3 "$work/out")"
  [[ $(wc -l <"$work/err") == 1 && $(cat "$work/err") == "stepper-panel: "*"$profile"* ]] ||
    fail "--mount $profile: standard error is not one line naming the file: $(cat "$work/err")"
done
# The bad file's message in full: its line, key and range.
LC_ALL=C "$program" --script "$script" --mount "$work/bad.toml" 2>"$work/err" >/dev/null
grep -q "^stepper-panel: $work/bad.toml:5: \[vertical\] motor_steps = 3: must be an integer from 4 to 100000" \
  "$work/err" || fail "the bad profile's message: $(cat "$work/err")"

# The classic profile: every golden script's output, byte for byte.
run() {  # run SCRIPT OUTPUT [ARGS...]: stdout, stderr and the exit status into OUTPUT.
  local script=$1 output=$2
  shift 2
  LC_ALL=C "$program" --script "$script" "$@" >"$output" 2>&1
  echo "exit $?" >>"$output"
}
compared=0
for script in "$source_dir"/tests/golden/*.script; do
  args=$(sed -n 's/^# args: //p' "$script" | head -n 1)
  [[ $args == *--mount* ]] && continue  # It runs a profile of its own.
  # shellcheck disable=SC2086
  run "$script" "$work/without" $args
  # shellcheck disable=SC2086
  run "$script" "$work/with" $args --mount "$source_dir/profiles/classic.toml"
  diff -u "$work/without" "$work/with" >"$work/diff" ||
    fail "$(basename "$script") prints otherwise with --mount profiles/classic.toml:$(echo; cat "$work/diff")"
  compared=$((compared + 1))
done
((compared > 0)) || fail "no golden scripts found in $source_dir/tests/golden"

((status == 0)) && echo "ok: a bad profile exits 2 naming the file; classic.toml changes none of $compared scripts"
exit $status
