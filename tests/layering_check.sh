#!/usr/bin/env bash
# The product folders form layers, each including only from itself and the
# layers below it: model <- io <- control <- {persist, engine, remote, mqtt}
# <- {batch, window} <- app, with mount standing apart (it needs only the
# mount profile's values from model), profile on model alone (the mount
# profile's reader, which app uses) and firmware/ being C for the
# microcontroller, whose protocol header the serial backend shares. bench/,
# fuzz/, tools/ and tests/ sit above everything. Any other include, a cycle
# included, fails.
#
# Every folder with C or C++ sources must be in the table below, and each
# library must link (directly or through what it links) the library of every
# folder it includes from, so a header-only include is no exception.
set -uo pipefail
cd "${1:-$(dirname "$0")/..}"
all="app batch window engine persist mqtt remote control io profile model mount firmware"
declare -A allowed=(
  [model]="model"
  [profile]="profile model"
  [firmware]="firmware"
  [io]="io model firmware"
  [control]="control io model firmware"
  [persist]="persist control io model firmware"
  [mount]="mount model"
  [engine]="engine control io model firmware"
  [batch]="batch persist control io model mount firmware"
  [window]="window persist control io model mount firmware"
  [mqtt]="mqtt control io model"
  [remote]="remote control io model"
  [app]="$all"
  [bench]="$all tests"
  [fuzz]="$all"
  [tools]="$all"
  [tests]="$all tests"
)
# The library each product folder builds (io/files: the careful file opens).
declare -A library=(
  [model]=stepper_model [profile]=stepper_profile [io]=stepper_io [io/files]=stepper_files [control]=stepper_control
  [persist]=stepper_persist [mount]=stepper_mount [engine]=stepper_engine [batch]=stepper_batch
  [window]=stepper_window [mqtt]=stepper_mqtt [remote]=stepper_remote [app]=stepper_app
)
status=0

# 1. Every folder with sources has a row.
for folder in */; do
  folder=${folder%/}
  [[ $folder == build* ]] && continue
  if [[ -z ${allowed[$folder]+x} ]] &&
    find "$folder" \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print -quit | grep -q .; then
    echo "$folder/ has sources but no row in tests/layering_check.sh: say which layers it may use"
    status=1
  fi
done

# 2. Includes point down.
for folder in "${!allowed[@]}"; do
  [[ -d $folder ]] || continue
  while IFS=: read -r file _ include; do
    target=$(sed -E 's/.*#include "([a-z_]+)\/.*/\1/' <<<"$include")
    if [[ " ${allowed[$folder]} " != *" $target "* ]]; then
      echo "$file includes from $target/, which $folder/ may not use: $include"
      status=1
    fi
  done < <(grep -rn '#include "[a-z_]*/' "$folder" --include='*.h' --include='*.cpp' --include='*.c' || true)
done

# 3. Each library links what it includes. The link graph, from every
# target_link_libraries(TARGET ...) of ours:
declare -A links=()
while IFS= read -r line; do
  target=$(sed -E 's/^target_link_libraries\(([A-Za-z0-9_-]+).*/\1/' <<<"$line")
  links[$target]+=" $(grep -oE 'stepper_[a-z_]+' <<<"${line#*(* }" | tr '\n' ' ')"
done < <(grep -rhE '^\s*target_link_libraries\(stepper_' --include=CMakeLists.txt $all | sed -E 's/^\s*//')
reaches() {  # reaches FROM TO: TO is FROM or linked from it, at any depth.
  local -A seen=()
  local queue=("$1") next
  while ((${#queue[@]})); do
    next=${queue[0]}
    queue=("${queue[@]:1}")
    [[ $next == "$2" ]] && return 0
    [[ -n ${seen[$next]+x} ]] && continue
    seen[$next]=1
    for dependency in ${links[$next]:-}; do queue+=("$dependency"); done
  done
  return 1
}
for folder in model profile control persist mount engine batch window mqtt remote app io/files; do
  own=${library[$folder]}
  while read -r used; do
    [[ -z $used || $used == "${folder%%/*}" || $used == firmware ]] && continue
    [[ $folder == io/files && $used == io ]] && continue
    needed=${library[$used]}
    if ! reaches "$own" "$needed"; then
      echo "$own ($folder/) includes from $used/ but does not link $needed"
      status=1
    fi
  done < <(grep -rhoE '#include "(io/files|[a-z_]+)/' "$folder" --include='*.h' --include='*.cpp' |
    sed -E 's/#include "//; s/\/$//' | sort -u)
done

((status == 0)) && echo "layers: every include points down, and every library links what it includes"
exit $status
