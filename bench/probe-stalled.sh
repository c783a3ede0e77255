#!/usr/bin/env bash
# How long `quorvane-probe findings` and `quorvane-probe launch` take beside a real systemd user manager, answering
# and then stopped (SIGSTOP), and how soon the probe says the manager does not answer (the first line on standard
# error). Needs root (see tests/support/user-manager-harness.sh).
#
#   bench/probe-stalled.sh BUILD_DIR [RUNS]
#
# Measured on this shared 8-core machine (no apt cache file: every probe builds apt's package cache in memory, about
# four fifths of its CPU time), three runs each. With the manager stopped, findings took 4.8-7.0 s (load 27-30) and
# 4.5-4.9 s (load 15-17), saying it only at the end; launch 7.2 s and 6.6 s. Reading the package databases while
# scanning and asking, and the signatures side by side: findings 2.4-2.9 s, said after 1.75-1.89 s; launch 3.0 s
# (load 15-16); during the test suite (load 10) findings 2.8, 3.3 and 5.7 s, said after 1.8-1.9 s (before: 4.9-5.8 s),
# launch --json 2.0 s (before: 4.8 s). With the manager answering, findings take about as long as before (3.0-4.7 s).
set -euo pipefail
build=$(cd "${1:?usage: probe-stalled.sh BUILD_DIR [RUNS]}" && pwd)
runs=${2:-3}
source "$(dirname "$0")/user-manager.sh"
start_user_manager
trap stop_user_manager EXIT
printf '[Service]\nExecStart=/bin/sleep 600\n' > "$home/.config/systemd/user/held.service"
systemctl --user daemon-reload
systemctl --user start held.service
# Seconds from the start to the end, and to the first line on standard error (none: "-").
timed() {
  python3 - "$@" <<'PY'
import subprocess, sys, time
start = time.monotonic()
p = subprocess.Popen(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
first = p.stderr.readline()
said = time.monotonic() - start if first else None
p.stderr.read()
p.wait()
end = time.monotonic() - start
print(f"{end:.2f} s" + (f", said it does not answer after {said:.2f} s" if said is not None else ""))
PY
}
for state in answering stopped; do
  [ $state = stopped ] && kill -STOP "$manager"
  for i in $(seq "$runs"); do
    echo "manager $state, load $(cut -d' ' -f1-3 /proc/loadavg): findings $(timed "$build/quorvane-probe" findings)"
  done
  echo "manager $state, load $(cut -d' ' -f1-3 /proc/loadavg): launch --json $(timed "$build/quorvane-probe" launch --json)"
done
