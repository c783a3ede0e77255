#!/usr/bin/env bash
# Lists N user units (default 1000, a few running) beside a real systemd user manager and reports how long
# `quorvane-probe launch --json` takes and the manager's CPU time per listing. Needs root (see
# tests/support/user-manager-harness.sh).
#
#   bench/compare-launch.sh BUILD_DIR [N]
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
units=$home/.config/systemd/user
for i in $(seq "$n"); do printf '[Service]\nExecStart=/bin/sleep 6%05d\n' "$i" > "$units/bench$i.service"; done
systemctl --user daemon-reload
for i in 1 2 3 4 5; do systemctl --user start "bench$i.service"; done
ticks() { awk '{print $14 + $15}' "/proc/$manager/stat"; }
hz=$(getconf CLK_TCK)
for route in bus socket; do
  [ $route = socket ] && unset DBUS_SESSION_BUS_ADDRESS
  before=$(ticks); start=$(date +%s.%N)
  "$build/quorvane-probe" launch --json > "$home/out.json"
  end=$(date +%s.%N); after=$(ticks)
  listed=$(grep -c '"label": "bench' "$home/out.json" || true)
  running=$(grep -c '"state": "running' "$home/out.json" || true)
  awk -v r="$route" -v l="$listed" -v u="$running" -v s="$start" -v e="$end" -v b="$before" -v a="$after" -v hz="$hz" \
    'BEGIN { printf "%s: %d units listed (%d running) in %.2f s; manager CPU %.2f s\n", r, l, u, e - s, (a - b) / hz }'
done
