#!/usr/bin/env bash
# The port trace is a VCD that standard tools read: sigrok-cli reads it back
# and the lines it sees change through exactly the bytes the port accepted.
set -euo pipefail
program=$1
if ! command -v sigrok-cli >/dev/null; then
  echo "SKIP: sigrok-cli is not installed" >&2
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf 'click cmd_B\nwait 300\nclick Image_STOP\nwait 50\nport\n' |
  LC_ALL=C "$program" --script - --trace "$work/trace.vcd" >"$work/port.txt"

# The bytes written, in order, without repeats: what the lines went through.
awk '$3 == "SetPortVal" && $7 == 1 { print $5 }' "$work/port.txt" |
  awk 'BEGIN { last = 0; print 0 } $1 != last { print $1; last = $1 }' >"$work/expected"

# sigrok-cli prints each channel's samples as rows of bits, D0..D7 in turn.
sigrok-cli -I vcd -i "$work/trace.vcd" -O bits 2>/dev/null |
  awk -F: '/^D[0-7]:/ { gsub(/ /, "", $2); bits[substr($1, 2)] = bits[substr($1, 2)] $2 }
    END {
      n = length(bits[0]); last = -1
      for (i = 1; i <= n; i++) {
        byte = 0
        for (b = 0; b < 8; b++) byte += substr(bits[b], i, 1) * 2 ^ b
        if (byte != last) { print byte; last = byte }
      }
    }' >"$work/seen"

if ! diff -u "$work/expected" "$work/seen"; then
  echo "FAIL: the trace read back by sigrok-cli differs from the bytes written" >&2
  exit 1
fi
echo "ok: sigrok-cli reads back $(wc -l <"$work/seen") line states"
