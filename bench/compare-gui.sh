#!/usr/bin/env bash
# Runs the application (offscreen), htop and btop when installed (each in a pseudo-terminal) side by
# side, all refreshing every second, and prints each one's CPU share and resident memory over the
# same window, and how busy the machine was.
# Usage: bench/compare-gui.sh [-n EXTRA_PROCESSES] [-m SOCKETS] [-d SECONDS] [--churn RATE]
#   -n/-m add N sleeping processes holding M sockets on loopback addresses (default 0 and 0);
#   --churn starts RATE short processes a second (each /bin/sleep 0.3) while measuring.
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
mkdir -p "$work/config/Quorvane"
printf '{"version": 1, "values": {"RefreshInterval": {"$real": 1}}}\n' >"$work/config/Quorvane/com.velkaris.quorvane.json"
start_app() {  # BINARY: started in folders of its own, from a copy of its file
  local home=$work/app${#pids[@]}
  mkdir -p "$home/config/Quorvane" "$home/data" "$home/runtime"
  chmod 700 "$home/runtime"
  cp "$work/config/Quorvane/com.velkaris.quorvane.json" "$home/config/Quorvane/"
  # Run as an installed program is: from a file written whole, as the package manager writes
  # htop's. The file the linker just wrote sits in the page cache in the small pieces of its
  # scattered writes, and under churn that alone made the same program cost over twice the CPU;
  # a copy (or the same file read back after the cache was dropped) does not.
  local binary=$home/$(basename "$1")
  cp "$1" "$binary"
  XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/runtime" \
    QT_QPA_PLATFORM=offscreen "$binary" >/dev/null 2>&1 &
  pids+=($!)
}
start_app "$app"
app_pid=${pids[-1]}

# A terminal tool at one refresh a second, in a pseudo-terminal of 200 x 50 whose output is
# drained; both tools get the same size (btop draws nothing without one).
run_in_terminal() {  # PID_FILE PROGRAM ARGS...
  python3 - "$@" <<'PY' &
import fcntl, os, pty, struct, sys, termios
pid, fd = pty.fork()
if pid == 0:
    fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 50, 200, 0, 0))
    os.environ["TERM"] = "xterm-256color"
    os.environ["LANG"] = os.environ["LC_ALL"] = "C.UTF-8"
    os.execvp(sys.argv[2], sys.argv[2:])
open(sys.argv[1], "w").write(str(pid))
try:
    while os.read(fd, 65536):
        pass
except OSError:
    pass
PY
  pids+=($!)
  for _ in $(seq 100); do [ -s "$1" ] && break; sleep 0.1; done
  pids+=("$(cat "$1")")
}
run_in_terminal "$work/htop.pid" htop -d 10  # -d counts tenths
htop_pid=$(cat "$work/htop.pid")
tools=("$app_pid" "$htop_pid")
names=(quorvane htop)
# BASELINE=path/to/another/quorvane measures a second build beside this one (before and after).
if [ -n "${BASELINE:-}" ]; then
  start_app "$BASELINE"
  tools+=("${pids[-1]}")
  names+=(baseline)
fi
if command -v btop >/dev/null; then
  # btop reads its interval from its configuration file only.
  mkdir -p "$work/btop/btop"
  printf 'update_ms = 1000\n' >"$work/btop/btop/btop.conf"
  XDG_CONFIG_HOME="$work/btop" run_in_terminal "$work/btop.pid" btop --utf-force
  tools+=("$(cat "$work/btop.pid")")
  names+=(btop)
else
  echo "compare-gui: btop is not installed; compared with htop only"
fi
start_churn "$churn"

sleep 15  # both past their start-up (the first refreshes read every signature)
# CPU time from the scheduler's own nanosecond clock (/proc/<pid>/task/*/schedstat): tick counts
# charge whole 10 ms ticks to whoever runs when the tick falls, which is too coarse for tools
# that wake for a millisecond a second. Sampled every second, so threads that end still count.
declare -A first last
sample() {
  local pid tid ns
  for pid in "${tools[@]}"; do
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
busy() {  # busy and total jiffies of the whole machine
  awk '/^cpu / { t = 0; for (i = 2; i <= NF; i++) t += $i; print t - $5 - $6, t }' /proc/stat
}
mkfifo "$work/tick"
exec {tick}<>"$work/tick"
sample
read -r busy0 total0 < <(busy)
t0=$(date +%s%N)
for ((i = 0; i < seconds; i++)); do
  read -r -t 1 -u "$tick" _ || true
  sample
done
t1=$(date +%s%N)
read -r busy1 total1 < <(busy)
processes=$(ls /proc | grep -c '^[0-9]')
for i in "${!tools[@]}"; do
  echo "${names[$i]} $(used "${tools[$i]}") $(rss "${tools[$i]}")"
done | awk -v ns=$((t1 - t0)) -v procs="$processes" -v extra="$extra" -v socks="$sockets" -v churn="$churn" \
  -v busy=$((busy1 - busy0)) -v total=$((total1 - total0)) -v cores="$(nproc)" -v load="$(cut -d' ' -f1 /proc/loadavg)" '
  { name[NR] = $1; cpu[NR] = $2 / ns * 100; mem[NR] = $3 }
  END {
    printf "processes:  %d (%d extra holding %d sockets; %d new a second), %.0f s at a 1 s interval\n", \
      procs, extra, socks, churn, ns / 1e9
    printf "machine:    %.1f of %d cores busy, load average %s\n", (total > 0 ? busy / total * cores : 0), cores, load
    for (i = 1; i <= NR; i++) printf "%-11s %5.2f %% of a core, %6.1f MB resident\n", name[i] ":", cpu[i], mem[i] / 1024
    for (i = 2; i <= NR; i++)
      printf "ratio:      %.2f (quorvane / %s CPU; goal: below 1)\n", (cpu[i] > 0 ? cpu[1] / cpu[i] : 0), name[i]
  }'
