#!/usr/bin/env bash
# Sets up (packages, build) and starts the program.
set -euo pipefail
source "$(dirname "$0")/setup.sh"
build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
exec ./build/app/maf-companion "$@"
