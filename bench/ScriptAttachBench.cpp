#include <benchmark/benchmark.h>

#include "services/ProcessScripts.h"

namespace {

// N processes seen before: one in `interpreters` runs python3 (its script already read), the rest
// ordinary programs. What every refresh pays to give each interpreter its script.
QList<ProcessEntry> listed(qint64 count, qint64 every) {
  const QDateTime start = QDateTime::currentDateTimeUtc();
  QList<ProcessEntry> out;
  for (qint32 pid = 1; pid <= count; ++pid) {
    ProcessEntry p;
    p.pid = 1'000'000 + pid;  // no live process: nothing is read
    p.name = QStringLiteral("proc%1").arg(pid % 40);
    p.path = pid % every == 0 ? QStringLiteral("/usr/bin/python3.11") : QStringLiteral("/opt/app/bin/") + p.name;
    p.startTime = start.addSecs(-pid);
    out << p;
  }
  return out;
}

}  // namespace

static void BM_ScriptAttach(benchmark::State& state) {
  ProcessScripts scripts;
  const QList<ProcessEntry> processes = listed(state.range(0), state.range(1));
  QList<ProcessEntry> warm = processes;
  scripts.attach(warm);
  for (auto _ : state) {
    QList<ProcessEntry> copy = processes;
    scripts.attach(copy, true);
    benchmark::DoNotOptimize(copy);
  }
}
// Mostly programs, and a machine of forked interpreters (as bench/spawn-load.py makes).
BENCHMARK(BM_ScriptAttach)->Args({2000, 50})->Args({5000, 50})->Args({5000, 1});
