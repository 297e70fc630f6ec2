#!/usr/bin/env bash
# Streams N frames (default 200000) from the converter simulator through SimByteLink at
# the highest rate and prints frames per second and bytes per second.
#   bash bench/sim_stream.sh [frames]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${SIM_BENCH_BUILD:-$root/build-sim-release}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C "$build" sim_stream_bench >/dev/null
"$build/tools/converter-sim/sim_stream_bench" "${1:-200000}"
