#!/usr/bin/env bash
# Sets up (packages, build) and runs the whole test suite: the normal build, the Qt-free
# core alone, and the tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
source "$(dirname "$0")/setup.sh"

export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
chmod 0700 "$XDG_RUNTIME_DIR"
jobs=$(nproc)

echo "== build and test"
build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWERROR=ON
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== core alone"
build build-core -DCMAKE_BUILD_TYPE=Debug -DCORE_ONLY=ON -DWERROR=ON
ctest --test-dir build-core --output-on-failure -j "$jobs"

echo "== address and undefined-behaviour sanitizers"
build build-asan -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON -DWERROR=ON
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

echo "== thread sanitizer (core)"
build build-tsan -DCMAKE_BUILD_TYPE=Debug -DCORE_ONLY=ON -DTSAN=ON -DWERROR=ON
TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/tests/tsan.supp" \
  ctest --test-dir build-tsan --output-on-failure -j "$jobs"
