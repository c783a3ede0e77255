#!/usr/bin/env bash
# Runs the application (offscreen) and htop (in a pseudo-terminal) side by side, both refreshing
# every second, and prints each one's CPU share and resident memory over the same window.
# Usage: bench/compare-gui.sh [-n EXTRA_PROCESSES] [-m SOCKETS] [-d SECONDS]
#   -n/-m add N sleeping processes holding M sockets on loopback addresses (default 0 and 0).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/load.sh
load_options "$@"
app=${BUILD_DIR:-build}/quorvane
if [ ! -x "$app" ]; then
  echo "compare-gui: $app is not built (scripts/build)" >&2
  exit 1
fi
if ! command -v htop >/dev/null; then
  if [ "$(id -u)" = 0 ]; then apt-get install -y -qq htop >/dev/null; else echo "compare-gui: htop is not installed; skipped"; exit 0; fi
fi

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  stop_load
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

start_load "$extra" "$sockets"

# The application's settings: a refresh every second, in a private configuration folder.
mkdir -p "$work/config/Quorvane" "$work/data" "$work/runtime"
chmod 700 "$work/runtime"
printf '{"version": 1, "values": {"RefreshInterval": {"$real": 1}}}\n' >"$work/config/Quorvane/com.velkaris.quorvane.json"
XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime" \
  QT_QPA_PLATFORM=offscreen "$app" >/dev/null 2>&1 &
pids+=($!)
app_pid=$!

# htop at one refresh a second (-d counts tenths), in a pseudo-terminal whose output is drained.
python3 - "$work/htop.pid" <<'PY' &
import os, pty, sys
pid, fd = pty.fork()
if pid == 0:
    os.environ["TERM"] = "xterm"
    os.execvp("htop", ["htop", "-d", "10"])
open(sys.argv[1], "w").write(str(pid))
try:
    while os.read(fd, 65536):
        pass
except OSError:
    pass
PY
pids+=($!)
for _ in $(seq 100); do [ -s "$work/htop.pid" ] && break; sleep 0.1; done
htop_pid=$(cat "$work/htop.pid")
pids+=("$htop_pid")

sleep 15  # both past their start-up (the first refreshes read every signature)
# CPU time from the scheduler's own nanosecond clock (/proc/<pid>/task/*/schedstat): tick counts
# charge whole 10 ms ticks to whoever runs when the tick falls, which is too coarse for tools
# that wake for a millisecond a second. Sampled every second, so threads that end still count.
declare -A first last
sample() {
  local pid tid ns
  for pid in "$app_pid" "$htop_pid"; do
    for f in /proc/"$pid"/task/*/schedstat; do
      read -r ns _ <"$f" 2>/dev/null || continue
      tid=${f%/schedstat}
      tid=$pid:${tid##*/}
      [ -n "${first[$tid]:-}" ] || first[$tid]=$ns
      last[$tid]=$ns
    done
  done
}
used() {  # nanoseconds used by process $1 since the first sample
  local total=0 key
  for key in "${!last[@]}"; do
    [ "${key%%:*}" = "$1" ] && total=$((total + last[$key] - first[$key]))
  done
  echo "$total"
}
rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }
# The pause is a read that times out on a pipe nobody writes: a sleep would start a process a
# second, which both tools would then list and read.
mkfifo "$work/tick"
exec {tick}<>"$work/tick"
sample
t0=$(date +%s%N)
for ((i = 0; i < seconds; i++)); do
  read -r -t 1 -u "$tick" _ || true
  sample
done
t1=$(date +%s%N)
processes=$(ls /proc | grep -c '^[0-9]')
awk -v a="$(used "$app_pid")" -v h="$(used "$htop_pid")" -v ns=$((t1 - t0)) -v ar="$(rss "$app_pid")" \
  -v hr="$(rss "$htop_pid")" -v procs="$processes" -v extra="$extra" -v socks="$sockets" 'BEGIN {
  s = ns / 1e9
  ac = a / ns * 100; hc = h / ns * 100
  printf "processes:  %d (%d extra holding %d sockets), %.0f s at a 1 s interval\n", procs, extra, socks, s
  printf "quorvane:   %5.2f %% of a core, %6.1f MB resident\n", ac, ar / 1024
  printf "htop:       %5.2f %% of a core, %6.1f MB resident\n", hc, hr / 1024
  printf "ratio:      %.2f (quorvane / htop CPU; goal: below 1)\n", (hc > 0 ? ac / hc : 0)
}'
