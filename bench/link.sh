#!/bin/sh
# Builds and runs the link benchmark over the simulated Bluetooth backend, at real time:
# the live reader's CPU while the converter streams at 100 Hz (reader-cpu-percent-100hz)
# and a table write's time over the least time the exchange allows (table-write-ratio).
# Usage: bench/link.sh [build-dir] [reader-seconds]
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
ninja -C "$build" link_bench >/dev/null
"$build/tools/converter-sim/link_bench" "${2:-10}"
