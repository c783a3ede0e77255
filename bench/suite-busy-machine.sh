#!/usr/bin/env bash
# Runs the suite once on a machine made busy in one of two ways, or both at once:
#   connections  N established TCP connections held open on 127.0.0.1 (bench/hold-connections.py,
#                both ends, so 2N sockets; N defaults to 40000)
#   cores        a busy loop per core, at the lowest priority (nice 19), so the machine's other
#                work keeps its share
# The load is up before ctest starts and ends when this script ends, however it ends (each part
# also ends by itself after the time limit). HOME and TMPDIR are folders under /tmp. Prints the
# load, ctest's summary and failures, and where the logs are.
# Usage: bench/suite-busy-machine.sh connections|cores|both [-n CONNECTIONS] [-j JOBS]
#          [-R REGEX] [--repeat N] [--limit SECONDS]
set -um
cd "$(dirname "$0")/.."
bench=$(pwd)/bench
B=$(cd "${BUILD_DIR:-build}" && pwd)
mode=${1:-}
case $mode in
  connections|cores|both) shift ;;
  *) echo "usage: $0 connections|cores|both [-n CONNECTIONS] [-j JOBS] [-R REGEX] [--repeat N] [--limit SECONDS]" >&2
     exit 2 ;;
esac
connections=40000 jobs=$(nproc) regex= repeat=1 limit=1800
while [ $# -gt 0 ]; do
  [ $# -ge 2 ] || { echo "$1 needs a value" >&2; exit 2; }
  case $1 in
    -n) connections=$2 ;;
    -j) jobs=$2 ;;
    -R) regex=$2 ;;
    --repeat) repeat=$2 ;;
    --limit) limit=$2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift 2
done

out=$(mktemp -d /tmp/suite-busy-machine.XXXXXX)
# Under root, the tests that run a tool as nobody need to reach their folders in TMPDIR.
chmod 755 "$out"
mkdir -p "$out/home" "$out/tmp"
pids=()
stop_load() {
  for p in "${pids[@]}"; do kill -- -"$p" 2>/dev/null || kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  pids=()
}
trap stop_load EXIT
trap 'exit 130' INT TERM HUP

if [ "$mode" != cores ]; then
  # Its standard input is this script's: it ends when this script does, even when killed.
  coproc HOLD { exec timeout "$limit" python3 "$bench/hold-connections.py" "$connections" "$limit" 2>"$out/hold.log"; }
  pids+=("$HOLD_PID")
  if ! read -r -t 600 answer <&"${HOLD[0]}" || [ "${answer%% *}" != ready ]; then
    echo "the $connections connections did not open:" >&2
    cat "$out/hold.log" >&2
    exit 1
  fi
fi
if [ "$mode" != connections ]; then
  for _ in $(seq "$(nproc)"); do
    timeout "$limit" nice -n 19 bash -c 'while :; do :; done' &
    pids+=($!)
  done
fi
echo "load: $mode; $(ss -s | grep -m1 '^TCP:'); $(cut -d' ' -f1-3 /proc/loadavg) load average"

export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 TZ=UTC
args=(-j"$jobs" --timeout 600 --output-on-failure)
[ -n "$regex" ] && args+=(-R "$regex")
[ "$repeat" -gt 1 ] && args+=(--repeat until-fail:"$repeat")
(cd "$B" && HOME=$out/home TMPDIR=$out/tmp timeout $((limit + 60)) dbus-run-session -- ctest "${args[@]}" >"$out/main.log" 2>&1)
status=$?
echo "load at the end: $(ss -s | grep -m1 '^TCP:'); $(cut -d' ' -f1-3 /proc/loadavg) load average"
stop_load
grep -E "tests passed|Total Test time|\((Failed|Timeout|SEGFAULT|Subprocess aborted|Not Run)\)" "$out/main.log"
grep -E "\*\*\*Skipped" "$out/main.log"
echo "logs: $out"
exit $status
