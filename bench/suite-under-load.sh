#!/usr/bin/env bash
# Runs the whole suite with every test repeated until it fails (at most N times, default 10) while
# a second copy of the suite loops and three compiles of the project's own view sources loop
# beside it; HOME and TMPDIR are folders under /tmp. Prints ctest's summary and the failures of
# the second copy. Usage: bench/suite-under-load.sh [N]
set -um
cd "$(dirname "$0")/.."
B=$(cd "${BUILD_DIR:-build}" && pwd)
n=${1:-10}
out=$(mktemp -d /tmp/suite-under-load.XXXXXX)
# Under root, the tests that run a tool as nobody need to reach their folders in TMPDIR.
chmod 755 "$out"
mkdir -p "$out/h1" "$out/t1" "$out/h2" "$out/t2"
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 TZ=UTC
pids=()
(cd "$out/t2" && while true; do
  for t in core_tests store_tests view_tests; do
    HOME=$out/h2 TMPDIR=$out/t2 dbus-run-session -- "$B/tests/$t" >>"$out/second.log" 2>&1 || echo "second copy: $t failed" >>"$out/second-failed.log"
  done
done) &
pids+=($!)
for f in ProcessTableView AskTranscript MainWindow; do
  cmd=$(python3 - "$B/compile_commands.json" "$f" "$out" <<'PY'
import json, re, shlex, sys
for e in json.load(open(sys.argv[1])):
    if e['file'].endswith('/' + sys.argv[2] + '.cpp'):
        print('cd ' + shlex.quote(e['directory']) + ' && ' + re.sub(r' -o \S+', ' -o ' + shlex.quote(sys.argv[3] + '/' + sys.argv[2] + '.o'), e['command']))
        break
PY
)
  (while true; do bash -c "$cmd" >/dev/null 2>&1; done) &
  pids+=($!)
done
(cd "$B" && HOME=$out/h1 TMPDIR=$out/t1 dbus-run-session -- ctest -j"$(nproc)" --repeat until-fail:"$n" --timeout 600 >"$out/main.log" 2>&1)
status=$?
for p in "${pids[@]}"; do kill -- -"$p" 2>/dev/null || kill "$p" 2>/dev/null; done
wait 2>/dev/null
grep -E "tests passed|Total Test time|\(Failed\)|\(Timeout\)" "$out/main.log"
cat "$out/second-failed.log" 2>/dev/null
echo "logs: $out"
exit $status
