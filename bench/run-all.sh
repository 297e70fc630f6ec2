#!/usr/bin/env bash
# Runs every benchmark and prints its figures (Release builds in their own folders).
set -euo pipefail
cd "$(dirname "$0")"
for script in sim_stream.sh table_charts.sh livedata.sh link.sh main_window.sh; do
  [ -f "$script" ] || continue
  echo "== $script"
  bash "$script"
done
