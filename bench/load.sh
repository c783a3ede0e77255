# Sourced by the comparison scripts: start_load N M starts N sleeping processes holding M
# sockets on loopback addresses (bench/spawn-load.py) and waits until they are all up;
# start_churn R starts R short processes a second (bench/churn-load.py); stop_load ends both.
# Nothing happens for N = 0 or R = 0.
load_pid=
load_log=
churn_pid=

# Reads -n EXTRA_PROCESSES, -m SOCKETS, -d SECONDS and --churn RATE into `extra`, `sockets`,
# `seconds` and `churn`; `load_shift` is how many arguments they took.
extra=0 sockets=0 seconds=60 churn=0 load_shift=0
load_options() {
  local taken=0
  while [ $# -gt 0 ]; do
    case $1 in
      -n) extra=$2 ;;
      -m) sockets=$2 ;;
      -d) seconds=$2 ;;
      --churn) churn=$2 ;;
      -*) echo "unknown option $1" >&2; exit 2 ;;
      *) break ;;
    esac
    [ $# -ge 2 ] || { echo "$1 needs a value" >&2; exit 2; }
    shift 2
    taken=$((taken + 2))
  done
  load_shift=$taken
}

start_churn() {
  [ "${1:-0}" -gt 0 ] || return 0
  local log
  log=$(mktemp)
  python3 "$(dirname "${BASH_SOURCE[0]}")/churn-load.py" "$1" >"$log" &
  churn_pid=$!
  for _ in $(seq 100); do grep -q ready "$log" 2>/dev/null && { rm -f "$log"; return 0; }; sleep 0.1; done
  rm -f "$log"
  echo "load: the churn of $1 processes a second did not start" >&2
  return 1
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
  if [ -n "$churn_pid" ]; then
    kill "$churn_pid" 2>/dev/null || true
    wait "$churn_pid" 2>/dev/null || true
    churn_pid=
  fi
  [ -n "$load_pid" ] || return 0
  kill "$load_pid" 2>/dev/null || true
  wait "$load_pid" 2>/dev/null || true
  rm -f "$load_log"
  load_pid=
}
