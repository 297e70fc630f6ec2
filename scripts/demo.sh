#!/usr/bin/env bash
# Sets up (packages, build) and starts the program's window over a simulated converter
# and a simulated drive: every page can be tried without hardware.
set -euo pipefail
source "$(dirname "$0")/setup.sh"
build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
exec ./build/tools/demo/converter-demo "$@"
