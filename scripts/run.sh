#!/usr/bin/env bash
# Builds stepper-panel (Release) and starts the panel, on the simulated port
# unless told otherwise: scripts/run.sh [--port ppdev] ...
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
stepper_install run

build=${BUILD_DIR:-build-release}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DSTEPPER_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target stepper-panel
exec "$build/stepper-panel" "$@"
