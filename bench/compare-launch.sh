#!/usr/bin/env bash
# Lists N user units (default 1000: five running, one failed) beside a real systemd user manager and reports how
# long `quorvane-probe launch --json` takes, the manager's CPU time per listing, and whether every unit shows the
# state the manager gives it. Then the open Launch view's cost to the idle manager over QUORVANE_BENCH_SECONDS (60),
# asking at every refresh and driven by the manager's signals. Needs root (see tests/support/user-manager-harness.sh).
#
#   bench/compare-launch.sh BUILD_DIR [N]
#
# Measured on a shared 2-job build machine under load (definitions + live state + merge, as the probe does them,
# signatures left out; Debian 12, systemd 252, over the user bus):
#   1,000 units: 1,001 listed, 5 of 5 running and 1 of 1 failed shown, in 3.4 s; the manager spent 2.7 s, nearly all
#     in ListUnitFiles (3.2 s of its CPU alone for 1,000 files, against 0.03 s for ListUnits): not under 1 s.
#   The open Launch view over 60 s with nothing changing: asking at every refresh 56 % of a core (159 calls);
#     driven by the signals 0.00 % (0 calls).
#   10,000 units: ListUnitFiles outlasts the 15 s limit (and so does the systemctl fallback): every unit "unknown".
set -euo pipefail
build=$(cd "${1:?usage: compare-launch.sh BUILD_DIR [N]}" && pwd)
n=${2:-1000}
here=$(cd "$(dirname "$0")/.." && pwd)
home=$(mktemp -d /var/tmp/qv-bench.XXXXXX)
coproc keeper { bash "$here/tests/support/user-manager-harness.sh" "$home"; }
read -r ready manager <&"${keeper[0]}" || { echo "no manager: see above" >&2; exit 77; }
trap 'exec {keeper[1]}>&-; wait; rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_RUNTIME_DIR=$home/run
[ -S "$home/run/bus" ] && export DBUS_SESSION_BUS_ADDRESS=unix:path=$home/run/bus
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
truth_running=$(systemctl --user list-units --type=service --state=running --no-legend --plain | grep -c '^bench' || true)
truth_failed=$(systemctl --user list-units --type=service --state=failed --no-legend --plain | grep -c '^bench' || true)
for route in bus socket; do
  if [ $route = socket ]; then unset DBUS_SESSION_BUS_ADDRESS; else [ -n "$bus" ] || continue; fi
  before=$(ticks); start=$(date +%s.%N)
  "$build/quorvane-probe" launch --json > "$home/out.json"
  end=$(date +%s.%N); after=$(ticks)
  listed=$(grep -c '"label": "bench' "$home/out.json" || true)
  running=$(python3 -c 'import json,sys; print(sum(1 for i in json.load(open(sys.argv[1])) if i["label"].startswith("bench") and i["state"].startswith("running (pid ")))' "$home/out.json")
  failed=$(python3 -c 'import json,sys; print(sum(1 for i in json.load(open(sys.argv[1])) if i["label"].startswith("bench") and i["state"].startswith("failed")))' "$home/out.json")
  awk -v r="$route" -v l="$listed" -v u="$running" -v f="$failed" -v tu="$truth_running" -v tf="$truth_failed" -v n="$((n + 1))" \
    -v s="$start" -v e="$end" -v b="$before" -v a="$after" -v hz="$hz" \
    'BEGIN { printf "%s: %d of %d units listed (%d of %d running, %d of %d failed) in %.2f s; manager CPU %.2f s\n",
             r, l, n, u, tu, f, tf, e - s, (a - b) / hz }'
done
[ -n "$bus" ] && export DBUS_SESSION_BUS_ADDRESS=$bus
if [ -x "$build/bench/quorvane_bench" ]; then
  QUORVANE_BENCH_MANAGER_PID=$manager "$build/bench/quorvane_bench" --benchmark_filter=BM_LaunchViewIdleManager \
    --benchmark_counters_tabular=true
fi
