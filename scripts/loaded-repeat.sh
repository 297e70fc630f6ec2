#!/usr/bin/env bash
# Runs a build's test suite again and again while the machine is kept busy, to show that
# the suite gives the same answer under load. Starts 2 x nproc busy processes, runs
# `ctest --repeat until-fail:RUNS` over each build directory given (build/ by default),
# stops the load and prints the runs passed per build.
#
#   bash scripts/loaded-repeat.sh [-n RUNS] [-j CTEST_JOBS] [BUILD_DIR...]
set -uo pipefail
cd "$(dirname "$0")/.."

runs=20
jobs=4
while getopts "n:j:" opt; do
  case $opt in
    n) runs=$OPTARG ;;
    j) jobs=$OPTARG ;;
    *) echo "usage: $0 [-n RUNS] [-j CTEST_JOBS] [BUILD_DIR...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
dirs=("$@")
((${#dirs[@]})) || dirs=(build)

export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
chmod 0700 "$XDG_RUNTIME_DIR"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

cores=$(nproc)
load=()
stop_load() {
  for pid in "${load[@]}"; do kill "$pid" 2>/dev/null; done
  wait "${load[@]}" 2>/dev/null
  load=()
}
trap stop_load EXIT
for ((i = 0; i < 2 * cores; ++i)); do
  (while :; do :; done) &
  load+=($!)
done
echo "== load: ${#load[@]} busy processes on $cores cores"

results=()
failed=0
for dir in "${dirs[@]}"; do
  log=$(mktemp)
  start=$SECONDS
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure --repeat "until-fail:$runs" 2>&1 | tee "$log"
  # until-fail repeats each test up to RUNS times and stops a test at its first failure.
  tests=$(ctest --test-dir "$dir" -N | sed -n 's/^Total Tests: //p')
  if grep -q '^100% tests passed' "$log"; then
    results+=("$dir: $runs of $runs runs passed ($tests tests, $((SECONDS - start)) s, $((2 * cores)) busy processes on $cores cores)")
  else
    failed=1
    results+=("$dir: FAILED: $(grep -E 'tests passed, ' "$log" | tail -1) ($((2 * cores)) busy processes on $cores cores)")
    results+=("$(sed -n '/tests FAILED:/,$p' "$log")")
  fi
  rm -f "$log"
done

stop_load
echo "== loaded repeat"
printf '%s\n' "${results[@]}"
exit $failed
