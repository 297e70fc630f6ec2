#!/usr/bin/env bash
# Sets up (packages, build) and runs the whole test suite: the normal build, the Qt-free
# core alone, and the tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
# Every stage runs even when an earlier one failed; a summary line per stage comes last,
# and the exit status is non-zero when any stage failed.
set -uo pipefail
source "$(dirname "$0")/setup.sh"
set +e

export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
chmod 0700 "$XDG_RUNTIME_DIR"
jobs=$(nproc)

summary=()
failed=0

stage() {  # stage NAME DIR "ENV..." [cmake options...]
  local name=$1 dir=$2 env=$3; shift 3
  local start=$SECONDS result
  echo "== $name"
  if ! build "$dir" "$@"; then  # (a failed configure fails the build step too)
    result="FAILED (build)"
  elif ! env $env ctest --test-dir "$dir" --output-on-failure -j "$jobs"; then
    result="FAILED (tests)"
  else
    result="passed"
  fi
  [ "$result" = passed ] || failed=1
  summary+=("$(printf '%-45s %s in %ds' "$name" "$result" $((SECONDS - start)))")
}

stage "build and test" build "" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWERROR=ON
stage "core alone" build-core "" -DCMAKE_BUILD_TYPE=Debug -DCORE_ONLY=ON -DWERROR=ON
stage "address and undefined-behaviour sanitizers" build-asan \
  "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1" \
  -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON -DWERROR=ON
stage "thread sanitizer (core)" build-tsan \
  "TSAN_OPTIONS=halt_on_error=1:suppressions=$PWD/tests/tsan.supp" \
  -DCMAKE_BUILD_TYPE=Debug -DCORE_ONLY=ON -DTSAN=ON -DWERROR=ON

echo "== summary"
printf '%s\n' "${summary[@]}"
exit $failed
