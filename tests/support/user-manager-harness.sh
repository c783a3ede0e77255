#!/usr/bin/env bash
# Starts a private systemd user manager for a test and keeps it until this script's standard input closes (the test
# ended, or died). Needs root: the manager gets a mount namespace and a control group of its own, so it never
# touches the machine's other processes, and works where systemd is installed but is not PID 1 (a container, CI).
#
#   user-manager-harness.sh HOME
#
# HOME must exist. On success prints one line "ready PID" (the manager's) on standard output once the manager answers on
# HOME/run/systemd/private (and on the user bus HOME/run/bus when dbus-daemon is installed). Exit status 77 with
# the reason on standard error when no manager can be started here.
set -u
home=${1:?usage: user-manager-harness.sh HOME}
skip() { echo "$*" >&2; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "needs root (a mount namespace and a control group of its own)"
systemd_bin=""
for b in /usr/lib/systemd/systemd /lib/systemd/systemd; do [ -x "$b" ] && { systemd_bin=$b; break; }; done
[ -n "$systemd_bin" ] || skip "systemd is not installed"
command -v unshare >/dev/null || skip "unshare is missing"
command -v systemctl >/dev/null || skip "systemctl is missing"
mkdir -p "$home/.config/systemd/user" "$home/.local/share" "$home/.cache" "$home/run" &&
  chmod 0700 "$home" "$home/run" || skip "cannot prepare $home"

# A control group of its own in every hierarchy the manager uses (cgroup v1 "name=systemd", the unified one of a
# hybrid layout, or pure cgroup v2), so that the manager adopts only this script's processes. Its innermost level is
# named as a login's user manager is (user@UID.service), so a unit's processes sit where a session's would.
groups=()
uid=$(id -u)
for root in /sys/fs/cgroup/systemd /sys/fs/cgroup/unified /sys/fs/cgroup; do
  [ -f "$root/cgroup.procs" ] || continue
  [ "$root" = /sys/fs/cgroup ] && [ ! -f "$root/cgroup.controllers" ] && continue   # v1 tmpfs, not a hierarchy
  g="$root/quorvane-test-$$"
  mkdir -p "$g/user@$uid.service" 2>/dev/null && echo $$ > "$g/user@$uid.service/cgroup.procs" 2>/dev/null &&
    groups+=("$g")
done
[ ${#groups[@]} -gt 0 ] || skip "no control group could be made"

cleanup() {
  local g p
  for g in "${groups[@]}"; do
    for _ in 1 2 3 4 5; do
      # every process left below the group, then the empty groups themselves, deepest first
      while read -r p; do [ "$p" != $$ ] && kill -9 "$p" 2>/dev/null; done < <(find "$g" -name cgroup.procs -exec cat {} + 2>/dev/null)
      sleep 0.1
    done
  done
  for g in "${groups[@]}"; do
    echo $$ > "${g%/*}/cgroup.procs" 2>/dev/null
    find "$g" -depth -type d -exec rmdir {} + 2>/dev/null
  done
}
trap cleanup EXIT

HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache \
XDG_RUNTIME_DIR=$home/run SYSTEMD_BIN=$systemd_bin unshare -m --propagation private bash -c '
  # systemd starts a user manager only where the system booted with systemd: say so inside this namespace alone.
  if [ ! -d /run/systemd/system ]; then
    mkdir -p /run/systemd && mount -t tmpfs -o mode=0755 quorvane-test /run/systemd && mkdir /run/systemd/system ||
      { echo "cannot mount a private /run/systemd" >&2; exit 77; }
  fi
  # The user bus first, as a desktop session has it: the manager then serves org.freedesktop.systemd1 on it as well
  # as on its private socket.
  bus=""
  if command -v dbus-daemon >/dev/null; then
    dbus-daemon --session --address="unix:path=$XDG_RUNTIME_DIR/bus" --nofork --nopidfile >/dev/null 2>&1 &
    bus=$!
    for _ in $(seq 250); do [ -S "$XDG_RUNTIME_DIR/bus" ] && break; sleep 0.02; done
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"
  fi
  "$SYSTEMD_BIN" --user >"$XDG_RUNTIME_DIR/manager.log" 2>&1 &
  manager=$!
  for _ in $(seq 600); do
    case $(systemctl --user is-system-running 2>/dev/null) in running|degraded) break ;; esac
    kill -0 $manager 2>/dev/null || break
    sleep 0.05
  done
  if [ ! -S "$XDG_RUNTIME_DIR/systemd/private" ]; then
    echo "the manager did not start: $(tail -n 3 "$XDG_RUNTIME_DIR/manager.log")" >&2; kill $manager; exit 77
  fi
  echo "ready $manager"
  read -r _ || true   # until the test closes our standard input
  systemctl --user exit >/dev/null 2>&1 || kill $manager 2>/dev/null
  for _ in $(seq 50); do kill -0 $manager 2>/dev/null || break; sleep 0.1; done
  kill -9 $manager 2>/dev/null; wait $manager 2>/dev/null
  [ -n "$bus" ] && kill "$bus" 2>/dev/null
  exit 0' _
