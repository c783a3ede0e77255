#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "BenchApplication.h"
#include "platform/UserDefaults.h"
#include "viewmodels/ProcessListViewModel.h"
#include "views/processes/ProcessTableModel.h"

namespace {

ProcessEntry process(qint32 pid) {
  ProcessEntry e;
  e.pid = pid;
  e.ppid = 1;
  e.uid = 1000;
  e.user = QStringLiteral("me");
  e.name = QStringLiteral("python3.11");
  e.path = QStringLiteral("/usr/bin/python3.11");
  e.startTime = QDateTime::fromSecsSinceEpoch(1'800'000'000 + pid, Qt::UTC);
  e.cpu = 0.0;
  e.rss = 9'000'000;
  e.isAccessible = true;
  e.signature = SignatureInfo{SigningKind::apple, QStringLiteral("python3.11"), {}, {QStringLiteral("Debian")},
                              true, true, {}, QStringLiteral("3.11.2-6"), {}, {}, {}};
  return e;
}

}  // namespace

// One refresh of the process table under churn: N lines of which `gone` scattered ones exit and as
// many new ones start, the rest unchanged. The lines that went are moved out once per apply.
static void BM_ProcessTableChurn(benchmark::State& state) {
  const qsizetype count = state.range(0);
  const qsizetype churn = state.range(1);
  benchApplication();
  QTemporaryDir dir;
  UserDefaults defaults{QStringLiteral("bench"), dir.path()};
  ProcessListViewModel store(ProcessListServices::inert(&defaults));
  ProcessTableModel model(store);
  QList<ProcessTableItem> lines;
  for (qint32 pid = 0; pid < count; ++pid) lines.append(ProcessTableItem::single(process(1000 + pid)));
  model.apply(lines, {});
  qint32 next = 1000 + qint32(count);
  qsizetype round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Every (count / churn)-th line exits, offset per round; new ones come at the end.
    const qsizetype step = std::max<qsizetype>(1, count / std::max<qsizetype>(1, churn));
    QList<ProcessTableItem> after;
    after.reserve(count);
    for (qsizetype i = 0; i < lines.size(); ++i)
      if ((i + round) % step != 0) after.append(lines[i]);
    while (after.size() < count) after.append(ProcessTableItem::single(process(next++)));
    lines = after;
    ++round;
    state.ResumeTiming();
    benchmark::DoNotOptimize(model.apply(lines, {}));
  }
}
BENCHMARK(BM_ProcessTableChurn)->Args({2000, 300})->Args({5000, 300})->Args({5000, 0})->Unit(benchmark::kMillisecond);
