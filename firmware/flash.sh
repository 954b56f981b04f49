#!/usr/bin/env bash
# Flashes the stepper-panel firmware onto an Arduino Uno or Nano over USB.
#   firmware/flash.sh /dev/ttyACM0                     an Uno (or a Nano with Optiboot)
#   firmware/flash.sh /dev/ttyUSB0 --old-bootloader    a Nano from before 2018
# Builds the firmware first when there is no build of it (build-firmware/).
# AVRDUDE=... runs another program in avrdude's place (the tests use echo).
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { echo "usage: firmware/flash.sh DEVICE [--old-bootloader]" >&2; exit 2; }
[[ $# -ge 1 && $1 != -* ]] || usage
device=$1
# Optiboot (Uno, newer Nanos) talks at 115200 baud, the older Nano bootloader
# at 57600; avrdude's "arduino" programmer resets the board through DTR.
baud=115200
case ${2:-} in
  "") ;;
  --old-bootloader) baud=57600 ;;
  *) usage ;;
esac

avrdude=${AVRDUDE:-avrdude}
if ! command -v "$avrdude" >/dev/null; then
  echo "flash.sh: avrdude is not installed: sudo apt-get install avrdude" >&2
  exit 1
fi

hex=${STEPPER_FIRMWARE_HEX:-}
if [[ -z $hex ]]; then
  for candidate in build/firmware/stepper_firmware.hex build-firmware/firmware/stepper_firmware.hex; do
    [[ -f $candidate ]] && hex=$candidate && break
  done
fi
if [[ -z $hex ]]; then
  if ! command -v avr-gcc >/dev/null; then
    echo "flash.sh: building the firmware needs avr-gcc: sudo apt-get install gcc-avr avr-libc" >&2
    exit 1
  fi
  cmake -S . -B build-firmware -DSTEPPER_WINDOW=OFF -DSTEPPER_TESTS=OFF >/dev/null
  cmake --build build-firmware --target stepper_firmware >/dev/null
  hex=build-firmware/firmware/stepper_firmware.hex
fi

if [[ $avrdude == avrdude && ! -e $device ]]; then
  echo "flash.sh: no $device: plug in the board and check its name with ls /dev/ttyACM* /dev/ttyUSB*" >&2
  exit 1
fi
if [[ $avrdude == avrdude && ! -w $device ]]; then
  echo "flash.sh: no permission to use $device: sudo adduser \$USER dialout, then log in again" >&2
  exit 1
fi

"$avrdude" -p atmega328p -c arduino -P "$device" -b "$baud" -D -U "flash:w:$hex:i"
echo "Flashed. Now run: stepper-panel --port serial:$device   (build/stepper-panel in a source tree)"
