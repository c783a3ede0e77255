# Sourced by the benchmarks that run beside a real systemd user manager (needs root; see
# tests/support/user-manager-harness.sh). start_user_manager makes a home of its own under /var/tmp, starts the
# manager there and points this shell's XDG folders and bus at it; it sets home, manager (its pid) and keeper
# (the harness, which stops the manager when its input closes). stop_user_manager ends both and removes the home.
start_user_manager() {
  local here
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  home=$(mktemp -d /var/tmp/qv-bench.XXXXXX)
  coproc keeper { bash "$here/tests/support/user-manager-harness.sh" "$home"; }
  read -r _ manager <&"${keeper[0]}" || { echo "no manager: see above" >&2; exit 77; }
  export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_RUNTIME_DIR=$home/run
  [ -S "$home/run/bus" ] && export DBUS_SESSION_BUS_ADDRESS=unix:path=$home/run/bus
  return 0
}

stop_user_manager() {
  kill -CONT "$manager" 2>/dev/null || true
  exec {keeper[1]}>&-
  wait
  rm -rf "$home"
}
