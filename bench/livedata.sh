#!/usr/bin/env bash
# Builds the live data benchmarks (Release) and prints their figures: the reader's decode
# rate at the simulator's highest frame rate with the frames lost, the memory of one hour of
# channels, the longest append of a four-hour recording, the time to load and draw a one-hour
# .log file in a fresh process (the median of five), and the autocorrection's error against
# the engine model's ideal curve before and after a simulated drive.
#   bash bench/livedata.sh [decode-seconds]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${LIVEDATA_BENCH_BUILD:-$root/build-livedata-release}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C "$build" livedata_bench livedata_autocorr >/dev/null
bench="$build/livedata/livedata_bench"
"$bench" "${1:-3}"

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
"$bench" --write-log "$tmp/hour.log" >/dev/null
runs=()
for _ in 1 2 3 4 5; do
  out="$("$bench" --load-draw "$tmp/hour.log")"
  runs+=("$(sed -n 's/^log-load-draw-1h-ms: \([0-9.]*\) ms$/\1/p' <<<"$out")")
  detail="$(grep '^  (' <<<"$out")"
done
median="$(printf '%s\n' "${runs[@]}" | sort -g | sed -n 3p)"
echo "log-load-draw-1h-ms: $median ms"
echo "  (fresh processes, median of: ${runs[*]}; the last run: ${detail#  })"

"$build/livedata/livedata_autocorr"
