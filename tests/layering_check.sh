#!/usr/bin/env bash
# The product folders form layers, each including only from itself and the
# layers below it: model <- io <- control <- {mount, batch, window, engine} <- app,
# with persist between control and batch, window and app
# (mount stands apart and needs nothing but the standard library; firmware/
# is C for the microcontroller, whose protocol header the serial backend shares).
# Any other include, a cycle included, fails here.
set -uo pipefail
cd "${1:-$(dirname "$0")/..}"
declare -A allowed=(
  [model]="model"
  [firmware]="firmware"
  [io]="io model firmware"
  [control]="control io model firmware"
  [persist]="persist control io model firmware"
  [mount]="mount"
  [engine]="engine control io model firmware"
  [batch]="batch persist control io model mount firmware"
  [window]="window persist control io model mount firmware"
  [mqtt]="mqtt control io model"
  [remote]="remote control io model"
  [app]="app batch window engine persist mqtt remote control io model mount firmware"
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
