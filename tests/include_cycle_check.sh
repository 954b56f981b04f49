#!/usr/bin/env bash
# No include cycle between the files of one folder, in any folder.
#
# Within a folder, x.h and x.cpp (or x.c) are one node, x; an include of
# "folder/y.h" (or a bare "y.h" found beside the file) from x is an edge
# x -> y. A cycle means neither file can be read, tested or changed without
# the other: one side should see a narrow interface of its own instead
# (remote/connection_host.h is one). Cycles between folders are
# tests/layering_check.sh's: its layers only point down.
set -uo pipefail
cd "${1:-$(dirname "$0")/..}"

declare -A edges=() where=()
while IFS= read -r line; do
  file=${line%%:*}
  [[ ${line#*:} =~ \"([^\"]+)\" ]] || continue
  included=${BASH_REMATCH[1]}
  dir=${file%/*}
  [[ $file == */* ]] || dir=.
  if [[ $included != */* ]]; then
    included="$dir/$included"  # Bare: beside the including file, if it is there.
  fi
  [[ ${included%/*} == "$dir" && -f $included ]] || continue
  from=${file%.*} to=${included%.*}
  [[ $to == "$from" || " ${edges[$from]:-} " == *" $to "* ]] && continue
  edges[$from]+=" $to"
  where["$from>$to"]="$file includes $included"
done < <(find . -path ./.git -prune -o -path './build*' -prune -o \
  \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) -type f -printf '%P\0' |
  xargs -0 grep -HE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"' | sort)

status=0
declare -A state=()  # 1: on the current path; 2: every path from it walked.
path=()

report() {  # report NODE...: the cycle, then each include that makes it.
  local -a nodes=("$@")
  local text="${nodes[0]}" i
  for ((i = 1; i < ${#nodes[@]}; ++i)); do text+=" -> ${nodes[i]}"; done
  echo "include cycle between files of ${nodes[0]%/*}/ (x.h and x.cpp count as one): $text"
  for ((i = 1; i < ${#nodes[@]}; ++i)); do echo "  ${where["${nodes[i - 1]}>${nodes[i]}"]}"; done
  echo "  break it: let one side see an interface of its own that includes nothing of the other"
  status=1
}
# Depth first; an edge back to a node on the path closes a cycle.
visit() {
  local node=$1 next i
  state[$node]=1
  path+=("$node")
  for next in ${edges[$node]:-}; do
    case ${state[$next]:-0} in
      0) visit "$next" ;;
      1)
        for ((i = 0; i < ${#path[@]}; ++i)); do [[ ${path[i]} == "$next" ]] && break; done
        report "${path[@]:i}" "$next"
        ;;
    esac
  done
  unset 'path[-1]'
  state[$node]=2
}
for node in $(printf '%s\n' "${!edges[@]}" | sort); do
  [[ ${state[$node]:-0} == 0 ]] && visit "$node"
done

((status == 0)) && echo "includes: no cycle between the files of any folder"
exit $status
