#!/usr/bin/env bash
# Sets up (packages, build), then drives the demo through a session under Xvfb and saves
# its pictures at the window's size: every page and panel, message boxes, the Delete
# confirmation and the file browser with files, in English and Russian, in the folder
# given (default build/screenshots/; the README's two in its readme/ folder).
#
#   bash scripts/screenshots.sh [--readme] [FOLDER]
#
# --readme also replaces the README's pictures in docs/images/ (tracked; a drive's
# figures differ from run to run, so they change at every run).
set -euo pipefail
readme=0
all=""
for arg in "$@"; do
  case $arg in
    --readme) readme=1 ;;
    -*) echo "usage: $0 [--readme] [FOLDER]" >&2; exit 2 ;;
    *) [ -z "$all" ] || { echo "usage: $0 [--readme] [FOLDER]" >&2; exit 2; }; all=$arg ;;
  esac
done
source "$(dirname "$0")/setup.sh"
build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
# A folder given is taken from where the script was run.
if [ -z "$all" ]; then
  all=$REPO_DIR/build/screenshots
elif [[ $all != /* ]]; then
  all=$START_DIR/$all
fi
pictures=$all/readme
((readme)) && pictures=$REPO_DIR/docs/images
mkdir -p "$pictures" "$all"
xvfb-run -a -s '-screen 0 1024x768x24' ./build/tools/demo/converter-demo --screenshots "$pictures" "$all"
