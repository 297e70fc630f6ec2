#!/usr/bin/env bash
# Reliability runs of the whole program (the real main window over the simulated Bluetooth
# backend and a converter simulator), each run in its own process, and their figures:
#   - start-close cycles with config.cfg kept between them (every cycle changes settings
#     through the controls; the next must find them restored);
#   - closes at random (seeded, printed) moments of a search, a table read, a table write,
#     a firmware update and a live stream;
#   - the simulator's faults during each of those operations.
#   bash scripts/reliability.sh [--cycles N] [--closes-per-operation N] [--seed S] [--jobs J]
# Exit status 0 when every run passed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${RELIABILITY_BUILD:-$root/build-reliability}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$build" ${NINJA_JOBS:+-j "$NINJA_JOBS"} reliability >/dev/null
# The offscreen platform says on every start that it does not pass size hints on.
"$build/tools/reliability/reliability" "$@" 2> >(grep -v 'propagateSizeHints' >&2)
