#!/usr/bin/env bash
# The dependency lists in scripts/deps.sh: each package in one list only,
# each with its reason, and each script installs exactly the lists it should.
# scripts/run.sh above all installs what building and running need and no
# package that only the tests, the packaging or the arm64 build need. The
# scripts run as a user on a machine with nothing installed (stand-ins for
# dpkg, dpkg-query and id); each stops at the line it prints to install what
# is missing, and that line is compared with the lists. Stand-ins for apt-get,
# sudo and cmake make sure nothing is installed or built whatever happens.
set -euo pipefail
source_dir=$1
source "$source_dir/scripts/deps.sh"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
sorted() { printf '%s\n' "$@" | sort; }

lists=(run package arm64 test)
declare -A owner=()
for name in "${lists[@]}"; do
  declare -n list="stepper_${name}_packages"
  ((${#list[@]})) || fail "the $name list is empty"
  for package in "${list[@]}"; do
    [[ -z ${owner[$package]:-} ]] || fail "$package is in both the ${owner[$package]} and the $name list"
    owner[$package]=$name
    awk -v p="$package" '$1 == p && $2 == "#" && NF > 2 { found = 1 } END { exit !found }' \
      "$source_dir/scripts/deps.sh" || fail "$package has no line of its own with its reason in scripts/deps.sh"
  done
  unset -n list
done

fakes=$(mktemp -d)
trap 'rm -rf "$fakes"' EXIT
stand_in() { printf '#!/bin/sh\n%s\n' "$2" >"$fakes/$1" && chmod +x "$fakes/$1"; }
stand_in dpkg-query 'exit 1'
stand_in id 'echo 1000'
stand_in dpkg 'case $1 in --print-architecture) echo amd64 ;; --print-foreign-architectures) ;; *) exit 1 ;; esac'
for tool in apt-get sudo cmake; do stand_in "$tool" "echo 'deps_check: $tool was run' >&2; exit 1"; done

# The line a script prints to install what is missing (and any stand-in's complaint).
asked() { PATH="$fakes:$PATH" "$@" 2>&1 >/dev/null | grep -E 'Missing packages|was run' || true; }
packages_of() { local -n one="stepper_${1}_packages"; printf '%s\n' "${one[@]}"; }

expect() {  # expect "SCRIPT ARGS" LIST...
  local command=$1 line wanted extra missing before=$failures
  shift
  # shellcheck disable=SC2086
  line=$(asked "$source_dir"/$command)
  [[ $line != *"was run"* ]] || { fail "$command went on: $line"; return; }
  [[ $line == *"Missing packages"* ]] || { fail "$command did not stop to name the missing packages"; return; }
  wanted=$(for name in "$@"; do packages_of "$name"; done | sort)
  local named
  # shellcheck disable=SC2086
  named=$(sorted ${line##*apt-get install })
  extra=$(comm -13 <(echo "$wanted") <(echo "$named") | tr '\n' ' ')
  missing=$(comm -23 <(echo "$wanted") <(echo "$named") | tr '\n' ' ')
  [[ -z $extra ]] || fail "$command installs packages beyond the $* lists: $extra"
  [[ -z $missing ]] || fail "$command does not install from the $* lists: $missing"
  local adds_arch=no
  [[ $line == *"dpkg --add-architecture arm64"* ]] && adds_arch=yes
  local wants_arch=no
  [[ " $* " == *" arm64 "* ]] && wants_arch=yes
  [[ $adds_arch == "$wants_arch" ]] || fail "$command: adds the arm64 architecture: $adds_arch, should: $wants_arch"
  ((failures > before)) || echo "ok: $command installs the $* lists"
}

expect scripts/run.sh run
expect "scripts/package.sh amd64" run package
expect "scripts/package.sh arm64" run package arm64
expect scripts/test.sh run package arm64 test

((failures == 0)) || exit 1
