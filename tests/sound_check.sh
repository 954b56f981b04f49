#!/usr/bin/env bash
# Real sound out of a real audio server: a private PulseAudio with a null
# sink, the panel started on it (its start-up plays the chimes and the
# 2-second "engine starting.wav" together), the sink's monitor recorded with
# parec, and sox measuring that the whole cue arrived, not cut short.
set -uo pipefail
program=$1
for tool in pulseaudio pactl parec sox; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed" >&2
    exit 77
  fi
done
work=$(mktemp -d)
# The audio server's cookie and runtime files stay in this run's folder.
export XDG_RUNTIME_DIR=$work/run HOME=$work XDG_CONFIG_HOME=$work/config
mkdir -m 700 "$XDG_RUNTIME_DIR"
cleanup() {
  kill "$panel" "$recorder" 2>/dev/null
  kill "$server" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
panel='' recorder=''
trap cleanup EXIT

pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-target=stderr \
  -L "module-native-protocol-unix socket=$work/native auth-anonymous=1" \
  -L "module-null-sink sink_name=cues rate=44100" -L "module-always-sink" \
  2>"$work/server.log" &
server=$!
export PULSE_SERVER=unix:$work/native
for _ in $(seq 50); do
  pactl info >/dev/null 2>&1 && break
  sleep 0.1
done
if ! pactl info >/dev/null 2>&1; then
  echo "SKIP: PulseAudio could not start here:" >&2
  tail -n 5 "$work/server.log" >&2
  exit 77
fi
pactl set-default-sink cues

parec --latency-msec=20 -d cues.monitor --file-format=wav --rate=44100 --channels=1 "$work/recording.wav" &
recorder=$!
sleep 0.5
# A state folder of its own: the run neither reads nor leaves a saved state (docs/state.md).
QT_QPA_PLATFORM=offscreen XDG_STATE_HOME="$work" LC_ALL=C "$program" 2>"$work/panel.log" &
panel=$!
sleep 5  # Start-up, then the 2-second cue, with room for a slow (sanitized) build.
kill "$panel" 2>/dev/null
sleep 0.3
kill -INT "$recorder" 2>/dev/null
wait "$panel" "$recorder" 2>/dev/null

if ! sox "$work/recording.wav" -n stat >/dev/null 2>&1; then
  echo "FAIL: nothing was recorded from the sink" >&2
  cat "$work/panel.log" >&2
  exit 1
fi
# The sounding part: silence trimmed from both ends.
sox "$work/recording.wav" "$work/sounding.wav" silence 1 0.01 0.3% reverse silence 1 0.01 0.3% reverse
heard=$(soxi -D "$work/sounding.wav" 2>/dev/null || echo 0)
# The same measure of the cue file itself.
sounds=$("$program" --version | sed -n 's/^sounds: //p')
sox "$sounds/engine starting.wav" "$work/cue.wav" silence 1 0.01 0.3% reverse silence 1 0.01 0.3% reverse
cue=$(soxi -D "$work/cue.wav")
echo "heard ${heard} s of sound; the engine cue sounds for ${cue} s"
# Within 60 ms at the end: the cut Qt makes (40-135 ms) must fall in the padding.
if ! awk -v heard="$heard" -v cue="$cue" 'BEGIN { exit !(heard >= cue - 0.06 && heard <= cue + 0.3) }'; then
  echo "FAIL: the cue did not arrive whole" >&2
  cat "$work/panel.log" >&2
  exit 1
fi
