# Sourced by the comparison scripts: start_load N M starts N sleeping processes holding M
# sockets on loopback addresses (bench/spawn-load.py) and waits until they are all up;
# stop_load ends them. Nothing happens for N = 0.
load_pid=
load_log=

# Reads -n EXTRA_PROCESSES, -m SOCKETS and -d SECONDS into `extra`, `sockets` and `seconds`;
# `load_shift` is how many arguments they took.
extra=0 sockets=0 seconds=60 load_shift=0
load_options() {
  local opt OPTIND=1
  while getopts "n:m:d:" opt; do
    case $opt in
      n) extra=$OPTARG ;;
      m) sockets=$OPTARG ;;
      d) seconds=$OPTARG ;;
      *) exit 2 ;;
    esac
  done
  load_shift=$((OPTIND - 1))
}

start_load() {
  [ "${1:-0}" -gt 0 ] || return 0
  load_log=$(mktemp)
  python3 "$(dirname "${BASH_SOURCE[0]}")/spawn-load.py" "$1" "${2:-0}" >"$load_log" &
  load_pid=$!
  for _ in $(seq 600); do grep -q ready "$load_log" 2>/dev/null && return 0; sleep 0.1; done
  echo "load: the $1 processes did not start" >&2
  return 1
}

stop_load() {
  [ -n "$load_pid" ] || return 0
  kill "$load_pid" 2>/dev/null || true
  wait "$load_pid" 2>/dev/null || true
  rm -f "$load_log"
  load_pid=
}
