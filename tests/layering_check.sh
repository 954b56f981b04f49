#!/usr/bin/env bash
# The product folders form layers, each including only from itself and the
# layers below it: model <- io <- control <- {mount, batch, window} <- app
# (mount stands apart and needs nothing but the standard library).
# Any other include, a cycle included, fails here.
set -uo pipefail
cd "${1:-$(dirname "$0")/..}"
declare -A allowed=(
  [model]="model"
  [io]="io model"
  [control]="control io model"
  [mount]="mount"
  [batch]="batch control io model mount"
  [window]="window control io model mount"
  [remote]="remote control model"
  [app]="app batch window remote control io model mount"
)
status=0
for folder in "${!allowed[@]}"; do
  while IFS=: read -r file _ include; do
    target=$(sed -E 's/.*#include "([a-z_]+)\/.*/\1/' <<<"$include")
    if [[ " ${allowed[$folder]} " != *" $target "* ]]; then
      echo "$file includes from $target/, which $folder/ may not use: $include"
      status=1
    fi
  done < <(grep -rn '#include "[a-z_]*/' "$folder" --include='*.h' --include='*.cpp' || true)
done
((status == 0)) && echo "layers: every include points down"
exit $status
