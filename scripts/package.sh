#!/usr/bin/env bash
# Builds the Debian package stepper-panel_VERSION_ARCH.deb (Release):
#   scripts/package.sh          for this machine's architecture
#   scripts/package.sh arm64    for a 64-bit Raspberry Pi, cross-compiled on Debian 12 amd64
#   scripts/package.sh amd64
# in build-package-ARCH/ (BUILD_DIR=... chooses another folder), and prints
# the package's path on the last line. Installs what is missing first
# (scripts/deps.sh). The package holds the program, its sounds, the shipped
# mount profiles, the firmware for an Uno or Nano, the udev rule, the service
# and the desktop entry; its dependencies come from dpkg-shlibdeps.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh

usage() { echo "usage: scripts/package.sh [amd64|arm64]" >&2; exit 2; }
(($# <= 1)) || usage
machine=$(dpkg --print-architecture)
arch=${1:-$machine}
cross=()
if [[ $arch == "$machine" ]]; then
  stepper_install run package
elif [[ $arch == arm64 && $machine == amd64 ]]; then
  stepper_install run package arm64
  cross=(-DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-arm64.cmake)
elif [[ $arch == amd64 || $arch == arm64 ]]; then
  echo "package.sh: a $arch package is built on $arch, or for arm64 on amd64 (this machine is $machine)" >&2
  exit 2
else
  usage
fi

build=${BUILD_DIR:-build-package-$arch}
# -O2, as Debian builds its own packages (GCC 12 warns falsely at -O3 in places).
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DSTEPPER_TESTS=OFF \
  "${cross[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)"
# The firmware is only built where avr-gcc is found; the package must not go without it.
[[ -f $build/firmware/stepper_firmware.hex ]] ||
  { echo "package.sh: no firmware was built in $build (is gcc-avr installed?)" >&2; exit 1; }
rm -f "$build"/stepper-panel_*.deb
(cd "$build" && cpack -G DEB >cpack.log) || { cat "$build/cpack.log" >&2; exit 1; }
package=$(ls "$build"/stepper-panel_*_"$arch".deb)
dpkg-deb -f "$package" Architecture Depends
echo "$package"
