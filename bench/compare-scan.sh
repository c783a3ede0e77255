#!/usr/bin/env bash
# Times N process scans in one quorvane-probe run against N runs of the work the scan replaces
# (ps for CPU, memory and command, ss for the sockets with their processes), on this machine
# and in the same run, and prints the ratio.
# Usage: bench/compare-scan.sh [-n EXTRA_PROCESSES] [-m SOCKETS] [N] (N scans, default 50)
#   -n/-m add N sleeping processes holding M sockets on loopback addresses (default 0 and 0).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/load.sh
load_options "$@"
shift "$load_shift"
n=${1:-50}
probe=${BUILD_DIR:-build}/quorvane-probe
ps=$(command -v ps)
ss=$(command -v ss)
if [ ! -x "$probe" ]; then
  echo "compare-scan: $probe is not built (scripts/build)" >&2
  exit 1
fi

now() { date +%s%N; }
trap stop_load EXIT
start_load "$extra" "$sockets"

# Warm both sides once so neither pays for a cold page cache.
"$probe" scan >/dev/null
"$ps" -axo pid=,%cpu=,rss=,comm= >/dev/null
"$ss" -tunapH >/dev/null

start=$(now)
"$probe" scan --repeat "$n" >/dev/null 2>&1
middle=$(now)
for ((i = 0; i < n; i++)); do
  "$ps" -axo pid=,%cpu=,rss=,comm= >/dev/null
  "$ss" -tunapH >/dev/null
done
end=$(now)

processes=$(ls /proc | grep -c '^[0-9]')
awk -v n="$n" -v scan=$((middle - start)) -v peer=$((end - middle)) -v procs="$processes" 'BEGIN {
  printf "processes:          %d\n", procs
  printf "quorvane scan:      %.3f ms per scan (%d scans in one process)\n", scan / n / 1e6, n
  printf "ps + ss:            %.3f ms per run\n", peer / n / 1e6
  printf "ratio scan/(ps+ss): %.3f (goal: below 0.35)\n", scan / peer
}'
