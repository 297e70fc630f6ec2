#!/usr/bin/env bash
# Sets up (packages, build) and starts the program's window over a simulated converter
# and a simulated drive: every page can be tried without hardware.
set -euo pipefail
source "$(dirname "$0")/setup.sh"
build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
# Its own folder for config.cfg and the files saved: the demo's settings and its simulated
# converter's address never replace the program's.
mkdir -p build/demo-data
cd build/demo-data
exec ../tools/demo/converter-demo "$@"
