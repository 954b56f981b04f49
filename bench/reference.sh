# Sourced by the benchmark scripts (after bench/own_folders.sh). The
# machine's own reference for a timing figure: cyclictest (Debian rt-tests)
# waking at the figure's interval with its scheduling policy, run alongside
# the measured program so that both see the same load at the same time.
#   with_reference INTERVAL_US POLICY COMMAND...   (POLICY: normal or fifo)
# prints the command's lines, each timer figure (a p99 or max in ms or us
# on a line about a step tick or a motor step's lateness) followed by the
# reference's same figure and their ratio, e.g.
#   ... p99 (idle): 0.140 ms (goal: ...)  [cyclictest p99 0.071 ms: 2.0x]
# docs/performance.md, "Reading the ratios", says what the ratios mean.
with_reference() {
  local interval=$1 policy=$2
  shift 2
  if ! command -v cyclictest >/dev/null; then
    "$@"
    echo "  (no reference: cyclictest is not installed; scripts/deps.sh installs rt-tests)"
    return
  fi
  local histogram args=()
  histogram=$(mktemp "$bench_scratch/cyclictest.XXXXXX")
  [[ $policy == fifo ]] && args=(-p 40 --policy=fifo)
  # Until stopped, as long as the command runs; its histogram in microseconds.
  cyclictest -q -m -i "$interval" -h 100000 "${args[@]}" >"$histogram" 2>/dev/null &
  local cyclic=$! output status=0
  output=$("$@") || status=$?
  kill -INT "$cyclic" 2>/dev/null || true
  wait "$cyclic" 2>/dev/null || true
  local p99 max
  read -r p99 max < <(awk '
    /^[0-9]+[ \t]/ { count[$1 + 0] = $2; total += $2 }
    /# Histogram Overflows:/ { over = $4 + 0; total += over }
    /# Max Latencies:/ { max = $4 + 0 }
    END {
      if (total == 0) { print "none none"; exit }
      for (us = 0; us < 100000; ++us) { seen += count[us]; if (seen >= 0.99 * total) break }
      printf "%.3f %.3f\n", us / 1000, max / 1000
    }' "$histogram")
  awk -v p99="$p99" -v max="$max" -v policy="$policy" -v interval="$interval" '
    # The first figure after the word p99 (or max) on the line, in ms.
    function figure(line, word,    rest) {
      if (!match(line, word "[^0-9]*[0-9.]+ (ms|us)")) return ""
      rest = substr(line, RSTART, RLENGTH)
      match(rest, /[0-9.]+ (ms|us)$/)
      rest = substr(rest, RSTART, RLENGTH)
      return rest ~ /us$/ ? rest / 1000 : rest + 0
    }
    function ratio(value, reference) {
      return reference > 0 ? sprintf("%.1fx", value / reference) : "-"
    }
    # Timer figures only (a step tick, a motor step): not latencies through a broker or socket.
    !/tick|step lateness/ { print; next }
    {
      line = $0; note = ""
      f = figure(line, "p99")
      if (f != "" && p99 != "none") note = sprintf("cyclictest p99 %.3f ms: %s", p99, ratio(f, p99))
      f = figure(line, "max")
      if (f != "" && max != "none") note = note (note == "" ? "" : ", ") sprintf("cyclictest max %.3f ms: %s", max, ratio(f, max))
      print line (note == "" ? "" : "  [" note "]")
    }
    END { printf "  (reference: cyclictest alongside, %s policy, every %g ms)\n", policy, interval / 1000 }' <<<"$output"
  return "$status"
}
