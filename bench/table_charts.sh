#!/bin/sh
# Builds and runs the table chart benchmark: the time of Table::DrawTableChart and of
# Table::DrawDashChart (redrawn every 100 ms while live data run), and the figure lines
# tablechart-median-ms, dashchart-median-ms and dashchart-max-ms.
# Usage: bench/table_charts.sh [build-dir] [rounds]
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
rounds=${2:-300}
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
ninja -C "$build" table_chart_bench >/dev/null
"$build/table/table_chart_bench" "$rounds"
