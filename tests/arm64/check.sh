#!/usr/bin/env bash
# The arm64 stage of scripts/test.sh, on a Debian 12 amd64 machine as root:
#   1. scripts/package.sh arm64 cross-builds the program and its package in
#      build-arm64/;
#   2. the same build adds the tests, which run under qemu-user: the unit
#      tests, the golden batch scripts and the other command-line checks;
#   3. beside those two, a minimal Debian 12 arm64 root is made, once
#      (build-arm64/minimal-root.tar), and as soon as the package is built it
#      is installed into a copy of that root with apt-get and run there
#      (tests/arm64/installed_check.sh). That work is mostly one emulated
#      process and the network, so it fills what the builds and the tests
#      leave of the two cores.
# It prints how long each step took. The firmware in the package must be the
# one the amd64 build made (build/, when there is one): it does not depend on
# the computer.
set -euo pipefail
cd "$(dirname "$0")/../.."
source tests/arm64/emulation.sh
build=${ARM64_BUILD_DIR:-build-arm64}
jobs=$(nproc)
started=$SECONDS
step_start=$SECONDS
took() { echo "arm64: $1 in $((SECONDS - step_start)) s"; step_start=$SECONDS; }

stepper_arm64_emulation
mkdir -p "$build"
rm -f "$build/package.path"
firmware=build/firmware/stepper_firmware.hex
[[ -f $firmware ]] || firmware=
# In a process group of its own, so that a failure below stops it too.
setsid bash -c '
  set -e
  tests/arm64/minimal_root.sh "$1/minimal-root.tar"
  until [[ -s $1/package.path ]]; do sleep 1; done
  start=$SECONDS
  tests/arm64/installed_check.sh "$1/minimal-root.tar" "$(cat "$1/package.path")" "$1/installed" $2
  echo "arm64: the package installed and ran in the arm64 root in $((SECONDS - start)) s"
' installer "$build" "$firmware" >"$build/installed.log" 2>&1 &
installer=$!
trap '[[ -n $installer ]] && kill -- -"$installer" 2>/dev/null' EXIT

BUILD_DIR=$build scripts/package.sh arm64 | tee "$build/package.log"
package=$(tail -n 1 "$build/package.log")
echo "$package" >"$build/package.path"
took "the package built ($(du -k "$package" | cut -f1) KiB)"

# Not under emulation, by the names' kinds, so that new ones of a kind stay out:
#  - the window (window_*, *_window_tests, xvfb_*, small_screen_check), its
#    sounds and the browser tests (browser_*): they stay with the amd64 build,
#    where Xvfb, PulseAudio and Chromium run them;
#  - the serial tests, which run the firmware in simavr (amd64 only);
#  - the amd64 package's check (this stage checks the arm64 package);
#  - the memory flood, whose test starts the server with QProcess, whose
#    clone(CLONE_VFORK) qemu-user refuses (EINVAL), and whose figure, the
#    process's resident memory, would be qemu's.
amd64_only='^(window_.*|.*_window_tests|xvfb_.*|small_screen_check|sound_check|browser_.*'
amd64_only+='|serial_.*|package_check|RemoteFlood\..*)$'
cmake -S . -B "$build" -DSTEPPER_TESTS=ON >/dev/null
cmake --build "$build" -j "$jobs"
took "the tests built"
ctest --test-dir "$build" --output-on-failure -j "$jobs" -E "$amd64_only"
took "the tests ran under qemu-user"

wait "$installer" && installed=0 || installed=$?
installer=
cat "$build/installed.log"
((installed == 0)) || { echo "FAIL: the arm64 package's install check (above)" >&2; exit 1; }
took "then waited for the install check"
echo "arm64: the stage took $((SECONDS - started)) s"
