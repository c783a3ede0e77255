// The Ask view's share of the GUI thread: the snapshot built when a question goes out, over a
// large machine, and the progress card's redraws while an answer is awaited.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QTemporaryDir>
#include <ctime>

#include "BenchApplication.h"
#include "platform/UserDefaults.h"
#include "viewmodels/AskServices.h"
#include "viewmodels/AskStore.h"
#include "viewmodels/ProcessListViewModel.h"
#include "views/ask/AskThinkingView.h"
#include "views/ask/AskView.h"

namespace {

// 2,000 processes with paths and users, 5,000 sockets of which one in five listens.
ScanResult askMachine() {
  ScanResult scan;
  int sockets = 0;
  for (int i = 0; i < 2000; ++i) {
    ProcessEntry e;
    e.pid = 300 + i;
    e.ppid = 1;
    e.uid = i % 4 ? 1000 : 0;
    e.user = i % 4 ? QStringLiteral("alice") : QStringLiteral("root");
    e.name = QStringLiteral("worker-%1").arg(i % 250);
    e.path = QStringLiteral("/home/alice/.local/lib/worker%1/bin/worker").arg(i % 40);
    e.cpu = (i * 13 % 500) / 10.0;
    e.rss = quint64(i % 900) << 20;
    e.isAccessible = true;
    scan.processes.append(e);
    const int count = i % 2 ? 3 : 2;
    for (int k = 0; k < count && sockets < 5000; ++k, ++sockets) {
      const bool listening = sockets % 5 == 0;
      scan.sockets[e.pid].append(SocketInfo{4 + k, QStringLiteral("TCP"), QStringLiteral("0.0.0.0"),
                                            quint16(1024 + sockets), listening ? QStringLiteral("*") : QStringLiteral("10.1.2.3"),
                                            quint16(listening ? 0 : 443),
                                            listening ? QStringLiteral("LISTEN") : QStringLiteral("ESTABLISHED"),
                                            listening});
    }
  }
  return scan;
}

struct Bench {
  QTemporaryDir dir;
  UserDefaults defaults{QStringLiteral("bench"), dir.path()};
  std::unique_ptr<ProcessListViewModel> model;
  std::unique_ptr<AskStore> store;

  Bench() {
    ProcessListServices s = ProcessListServices::inert(&defaults);
    const ScanResult scan = askMachine();
    s.scan = [scan] { return scan; };
    model = std::make_unique<ProcessListViewModel>(std::move(s));
    model->setInterval(RefreshInterval::paused);
    bool done = false;
    model->refresh([&done] { done = true; });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    store = std::make_unique<AskStore>(AskServices::inert(&defaults));
    store->setSections({true, true, true, true});
  }
};

AskInFlight benchFlight() {
  AskInFlight flight;
  flight.startedAt = ChatDate::now();
  flight.snapshotDate = flight.startedAt;
  flight.bytes = 812345;
  flight.provider = QStringLiteral("claude CLI");
  return flight;
}

// What the GUI thread does when a question goes out: the snapshot text and the counts.
void BM_AskSnapshotAtSend(benchmark::State& state) {
  benchApplication();
  Bench b;
  AskView view(*b.model, *b.store);
  qsizetype bytes = 0;
  for (auto _ : state) {
    const QString text = view.snapshot();
    bytes = text.toUtf8().size();
    benchmark::DoNotOptimize(view.snapshotCounts());
  }
  state.counters["snapshot_kb"] = double(bytes) / 1000.0;
}
BENCHMARK(BM_AskSnapshotAtSend)->Unit(benchmark::kMillisecond);

// One tick of the progress card: the clock read, the texts and the repaint of the card alone.
void BM_ProgressCardTick(benchmark::State& state) {
  benchApplication();
  AskThinkingView card(benchFlight(), QStringLiteral("2000 processes · 1000 ports · 12 findings"), AskBackend::claude,
                       [] { return ChatDate::now(); });
  card.resize(700, 160);
  card.show();
  for (auto _ : state) {
    card.tick();
    // The paint the tick asks for, done here so it is measured.
    benchmark::DoNotOptimize(card.grab());
  }
}
BENCHMARK(BM_ProgressCardTick)->Unit(benchmark::kMicrosecond);

double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The card on screen with its own timer for a stretch of wall time, the event loop otherwise
// idle: the process's CPU over that time as a share of one core (cpu_percent; goal under 2).
void BM_ProgressCardIdleCpu(benchmark::State& state) {
  benchApplication();
  AskThinkingView card(benchFlight(), QStringLiteral("2000 processes"), AskBackend::claude, [] { return ChatDate::now(); });
  card.resize(700, 160);
  card.show();
  const double seconds = double(state.range(0));
  double share = 0;
  for (auto _ : state) {
    const double cpu = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    share = (processCpuSeconds() - cpu) / (double(wall.elapsed()) / 1000.0) * 100.0;
  }
  state.counters["cpu_percent"] = share;
}
BENCHMARK(BM_ProgressCardIdleCpu)->Arg(30)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
