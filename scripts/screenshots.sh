#!/usr/bin/env bash
# Sets up (packages, build), then drives the demo through a session under Xvfb and saves
# its pictures at the window's size: the README's two in docs/images/, every page and
# panel (English and Russian) in the folder given (default build/screenshots/).
set -euo pipefail
source "$(dirname "$0")/setup.sh"
build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
all=${1:-build/screenshots}
mkdir -p docs/images "$all"
xvfb-run -a -s '-screen 0 1024x768x24' ./build/tools/demo/converter-demo --screenshots docs/images "$all"
