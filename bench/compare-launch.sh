#!/usr/bin/env bash
# Lists N user units (default 1000: five running, one failed) beside a real systemd user manager and reports how
# long `quorvane-probe launch --json` takes, the manager's CPU time per listing, and whether every unit shows the
# state the manager gives it. Then the open Launch view's cost to the idle manager over QUORVANE_BENCH_SECONDS (60),
# asking at every refresh and driven by the manager's signals. Needs root (see tests/support/user-manager-harness.sh).
#
#   bench/compare-launch.sh BUILD_DIR [N]
#
# QUORVANE_BENCH_RUNS: how many times the flapping unit's run is repeated (1).
#
# Measured on this 8-core machine (load 1.6-1.8; Debian 12, systemd 252; definitions + live state + merge, as the
# probe does them, signatures left out):
#   1,000 units: all listed as the manager says (5 of 5 running, 1 of 1 failed, the rest static) in 0.46 s over the
#     user bus and 0.55 s over the private socket; the manager spent 0.04 s. (With ListUnitFiles: 3.4 s, 2.7 s of it
#     the manager's.)
#   10,000 units: all as the manager says in 1.46 s (bus) and 1.73 s (socket); manager 0.09 s.
#   The open Launch view over 60 s with nothing changing, 1,000 units: asking at every refresh 0.25 % of a core
#     (450 calls); driven by the signals 0 % (0 calls). 10,000 units: 0.28 % and 0 %.
#   10,000 units with bench-flap.service restarting every 100 ms, the view driven by the signals, 30 s each, three runs
#     on a shared machine (load 8-29): the view 9.6, 11.5 and 11.0 % of a core, the manager 6.8, 8.1 and 10.5 %
#     (15-21 ListUnitsByPatterns, 30-42 GetAll). Half of the view's cost was the scan for running autostart programs,
#     which went over every process of the user at each refresh (here root's: every process of the shared machine).
#   The same with those programs read from the manager's control-group tree and no systemctl run for a system
#     manager that is not there (load 6-14, ~250 processes): the view 4.7, 5.2 and 6.7 %, the manager 7.6, 11.0 and
#     13.9 % (15-18 ListUnitsByPatterns, 30-36 GetAll, no Ping). On the machine gone quiet (load 3) the manager needs
#     only 3.1-3.4 % and the view 3.3-4.3 %: most of the view's cost is then the rescan of the 10,000 unit files every
#     30 s and the merge of every item at each refresh, which the open view pays with nothing changing (2.4-4.3 %).
#   With only the items whose answer changed merged again, in place (load 4-6): the view 2.2, 2.0 and 2.9 %, the
#     manager 4.2, 4.4 and 6.1 %; with nothing changing 1.7 %. What remains is mostly the 30-s rescan of every file
#     (about half the view's samples, a fifth of them reading the files) and the live update's pass over every unit.
#   The same build on the machine gone quiet (load 1): the view 2.43, 2.41 and 2.49 %, the manager 3.23, 2.98 and 3.08 %.
set -euo pipefail
build=$(cd "${1:?usage: compare-launch.sh BUILD_DIR [N]}" && pwd)
n=${2:-1000}
source "$(dirname "$0")/user-manager.sh"
start_user_manager
trap stop_user_manager EXIT
bus=${DBUS_SESSION_BUS_ADDRESS:-}
units=$home/.config/systemd/user
for i in $(seq "$n"); do printf '[Service]\nExecStart=/bin/sleep 6%05d\n' "$i" > "$units/bench$i.service"; done
printf '[Service]\nType=oneshot\nExecStart=/bin/false\n' > "$units/bench-fail.service"
systemctl --user daemon-reload
for i in 1 2 3 4 5; do systemctl --user start "bench$i.service"; done
systemctl --user start bench-fail.service 2>/dev/null || true
ticks() { awk '{print $14 + $15}' "/proc/$manager/stat"; }
hz=$(getconf CLK_TCK)
# What the manager itself says: running and failed services.
systemctl --user list-units --type=service --state=running --no-legend --plain | awk '/^bench/ {print $1}' > "$home/running"
systemctl --user list-units --type=service --state=failed --no-legend --plain | awk '/^bench/ {print $1}' > "$home/failed"
truth_running=$(wc -l < "$home/running")
truth_failed=$(wc -l < "$home/failed")
for route in bus socket; do
  if [ $route = socket ]; then unset DBUS_SESSION_BUS_ADDRESS; else [ -n "$bus" ] || continue; fi
  before=$(ticks); start=$(date +%s.%N)
  "$build/quorvane-probe" launch --json > "$home/out.json"
  end=$(date +%s.%N); after=$(ticks)
  # Every bench unit against the manager's word: the running and failed ones as it lists them, every other one a
  # static unit it has not loaded.
  read -r listed running failed wrong < <(python3 - "$home/out.json" "$home/running" "$home/failed" <<'PY'
import json, sys
items = {i["label"]: i["state"] for i in json.load(open(sys.argv[1])) if i["label"].startswith("bench")}
running = set(open(sys.argv[2]).read().split())
failed = set(open(sys.argv[3]).read().split())
wrong = 0
for label, state in items.items():
    expected = "running (pid " if label in running else "failed" if label in failed else "static"
    wrong += not state.startswith(expected)
print(len(items), sum(s.startswith("running") for s in items.values()), sum(s.startswith("failed") for s in items.values()), wrong)
PY
)
  awk -v r="$route" -v l="$listed" -v u="$running" -v f="$failed" -v w="$wrong" -v tu="$truth_running" \
    -v tf="$truth_failed" -v n="$((n + 1))" -v s="$start" -v e="$end" -v b="$before" -v a="$after" -v hz="$hz" \
    'BEGIN { printf "%s: %d of %d units listed (%d of %d running, %d of %d failed, %d not as the manager says) in %.2f s; manager CPU %.2f s\n",
             r, l, n, u, tu, f, tf, w, e - s, (a - b) / hz }'
done
[ -n "$bus" ] && export DBUS_SESSION_BUS_ADDRESS=$bus
if [ -x "$build/bench/quorvane_bench" ]; then
  QUORVANE_BENCH_MANAGER_PID=$manager "$build/bench/quorvane_bench" --benchmark_filter=BM_LaunchViewIdleManager \
    --benchmark_counters_tabular=true
  # One unit restarting every 100 ms among the others: the view driven by the signals against the manager's own CPU.
  printf '[Unit]\nStartLimitIntervalSec=0\n[Service]\nExecStart=/bin/true\nRestart=always\nRestartSec=100ms\n' \
    > "$units/bench-flap.service"
  systemctl --user daemon-reload
  systemctl --user start bench-flap.service
  echo "with bench-flap.service restarting every 100 ms:"
  QUORVANE_BENCH_MANAGER_PID=$manager "$build/bench/quorvane_bench" --benchmark_filter='BM_LaunchViewIdleManager/1' \
    --benchmark_counters_tabular=true --benchmark_repetitions="${QUORVANE_BENCH_RUNS:-1}"
  systemctl --user stop bench-flap.service
fi
