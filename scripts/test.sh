#!/usr/bin/env bash
# Builds stepper-panel and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
stepper_install_packages
stepper_install_test_locale

build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
