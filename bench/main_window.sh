#!/usr/bin/env bash
# Builds the main window benchmark (Release) and prints its figures: the core count and load
# average, the start-up times, the UI-thread time of the 100 ms tick with the dashboard
# running, the frames lost while the UI is busy, the CPU use and memory after ten simulated
# minutes of streaming; then what the user sees: the UI thread's busy time per 100 ms with
# the dashboard running, the engine temperature icon blinking and not, the paint events, and
# the longest stalls of the UI thread in the dashboard's start, its stop with one and eight
# hours recorded, a table write and the opening of an eight-hour .log.
#   bash bench/main_window.sh [quiet-seconds] [busy-seconds] [period-seconds]
# The offscreen platform, unless QT_QPA_PLATFORM names another (xcb under Xvfb, say).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${MAIN_WINDOW_BENCH_BUILD:-$root/build-mainwindow-release}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C "$build" main_window_bench >/dev/null
echo "nproc: $(nproc)"
# The offscreen platform's notes about a missing runtime folder, size hints and raising a
# window are left out.
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" \
  "$build/bench/main_window_bench" "${1:-30}" "${2:-30}" "${3:-20}" \
  2> >(grep -v -e 'XDG_RUNTIME_DIR' -e 'propagateSizeHints' -e 'does not support raise' >&2)
