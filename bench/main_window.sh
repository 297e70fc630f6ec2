#!/usr/bin/env bash
# Builds the main window benchmark (Release) and prints its figures: the start-up times,
# the UI-thread time of the 100 ms tick with the dashboard running, the frames lost while
# the UI is busy, and the CPU use and memory after ten simulated minutes of streaming.
#   bash bench/main_window.sh [quiet-seconds] [busy-seconds]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${MAIN_WINDOW_BENCH_BUILD:-$root/build-mainwindow-release}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C "$build" main_window_bench >/dev/null
echo "nproc: $(nproc)"
# The offscreen platform's notes about a missing runtime folder and size hints are left out.
QT_QPA_PLATFORM=offscreen "$build/bench/main_window_bench" "${1:-30}" "${2:-30}" \
  2> >(grep -v -e 'XDG_RUNTIME_DIR' -e 'propagateSizeHints' >&2)
