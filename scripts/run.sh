#!/usr/bin/env bash
# Sets up (packages, build) and starts the program in the folder the script was run from:
# the program keeps its config.cfg in its current folder (its sounds lie beside it).
set -euo pipefail
source "$(dirname "$0")/setup.sh"
build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cd "$START_DIR"
exec "$REPO_DIR/build/app/maf-companion" "$@"
