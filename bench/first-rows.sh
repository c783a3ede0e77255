#!/usr/bin/env bash
# Times the start of the application to its first drawn process rows (BM_StartToFirstRows: the
# stores, the window and a first refresh that scans every process of this machine).
# Usage: bench/first-rows.sh [-n EXTRA_PROCESSES] [-m SOCKETS]
#   -n/-m add N sleeping processes holding M sockets on loopback addresses (default 0 and 0).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/load.sh
load_options "$@"
bench=${BUILD_DIR:-build}/bench/quorvane_bench
if [ ! -x "$bench" ]; then
  echo "first-rows: $bench is not built (scripts/build)" >&2
  exit 1
fi
trap stop_load EXIT
start_load "$extra" "$sockets"
echo "processes: $(ls /proc | grep -c '^[0-9]') ($extra extra holding $sockets sockets); goal: under 300 ms"
QT_QPA_PLATFORM=offscreen "$bench" --benchmark_filter=BM_StartToFirstRows 2>/dev/null | grep BM_
