#!/usr/bin/env bash
# Builds the live data benchmarks (Release) and prints their figures: the reader's decode
# rate at the simulator's highest frame rate with the frames lost, the memory of one hour of
# channels, the time to load and draw a one-hour .log file, and the autocorrection's error
# against the engine model's ideal curve before and after a simulated drive.
#   bash bench/livedata.sh [decode-seconds]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${LIVEDATA_BENCH_BUILD:-$root/build-livedata-release}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C "$build" livedata_bench livedata_autocorr >/dev/null
"$build/livedata/livedata_bench" "${1:-3}"
"$build/livedata/livedata_autocorr"
