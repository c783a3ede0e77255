/*
 * Times how long the GUI thread is held when a question is asked over a machine of 2,000
 * processes: the whole send, the snapshot alone, and the refresh loop while child processes hang.
 * Each benchmark makes the application first, then a temporary home, a process list model filled
 * from a generated sample, and a snapshot function that reads the model. The home supplies the
 * store's services, with either a runner that fails at once or one that starts the fake tool. Home
 * and model are declared before the store and the snapshot function, which refer to them.
 */
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "platform/UserDefaults.h"
#include "services/AskRunner.h"
#include "services/ChatArchive.h"
#include "services/MachineSnapshot.h"
#include "viewmodels/AskStore.h"
#include "viewmodels/ProcessListViewModel.h"

#include "BenchMachine.h"

namespace {

// An application that already exists is used as it is and the pointer stays null. Otherwise one is
// made and never deleted; argc is static because QCoreApplication keeps a reference to it.
void ensureApplication() {
  static int argc = 0;
  static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, nullptr);
  (void)app;
}

// A home with a fake claude (it waits for a minute without reading), a working folder and settings.
struct AskBenchHome {
  // Must stay the first member: defaults and tools are initialised from its path, and it is
  // destroyed last, so the folder outlives them.
  QTemporaryDir dir;
  UserDefaults defaults{QStringLiteral("bench"), dir.path()};
  QString tools = dir.path() + QStringLiteral("/bin");

  AskBenchHome() {
    QDir().mkpath(tools);
    QDir().mkpath(dir.path() + QStringLiteral("/work"));
    QFile tool(tools + QStringLiteral("/claude"));
    // exec replaces the shell, so the started process is the sleep itself and ending it leaves no
    // orphan behind.
    if (tool.open(QIODevice::WriteOnly)) tool.write("#!/bin/sh\nexec sleep 60\n");
    // Closed before anything runs it: Linux refuses to execute a file that is still open for
    // writing.
    tool.close();
    tool.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }

  AskServices services(std::shared_ptr<AskRunner> runner) {
    AskServices s = AskServices::inert(&defaults);
    s.runner = std::move(runner);
    s.archive = std::make_shared<ChatArchive>(dir.path() + QStringLiteral("/Chats"), [](const QString&) {});
    s.uid = 1000;
    const QString work = dir.path() + QStringLiteral("/work");
    s.workingFolder = [work] { return AskWorkFolder::Result{work, {}}; };
    s.tools = AskTools::Context{{tools}, QStringLiteral("/bin/sh"), 5000, std::nullopt, std::nullopt};
    return s;
  }
};

// The caller owns the returned model. The sample is applied directly, so no scan and no event loop
// are needed to fill the lists.
ProcessListViewModel* machineOf(UserDefaults& defaults, int processes, int ports) {
  ProcessListServices services = ProcessListServices::inert(&defaults);
  services.uid = 1000;
  services.pid = 1;
  auto* model = new ProcessListViewModel(services);
  model->applySample(benchmachine::sampleOf(processes, ports, 0));
  return model;
}

// The snapshot function the Ask view hands to send(): the process list store's lists.
AskStore::SnapshotFunction snapshotOf(const ProcessListViewModel& model, const SnapshotSections& sections) {
  // The model is captured by reference and read at each call, so it must outlive the function; the
  // sections are a copy.
  return [&model, sections] {
    return MachineSnapshot::build(model.processes(), model.ports(), model.findings(), model.cpu(), model.memory(),
                                  model.disk(), model.lastRefresh(), sections, model.launchItems());
  };
}

// Fails every run at once: only the GUI-thread half of send() is measured.
class RefusingRunner final : public AskRunner {
 public:
  AskRunResult run(const QString&, const QStringList&, const QString&, const QString&, double,
                   const CancelSignal&) override {
    return AskRunResult::failure(AskRunnerError::launchFailed(QStringLiteral("bench")));
  }
};

// GUI-thread time of send() for a new chat, snapshot of 2,000 processes and 5,000 sockets included.
void BM_AskSend(benchmark::State& state) {
  ensureApplication();
  AskBenchHome home;
  std::unique_ptr<ProcessListViewModel> model(machineOf(home.defaults, 2000, 5000));
  AskStore store(home.services(std::make_shared<RefusingRunner>()));
  store.grantConsent();
  const AskStore::SnapshotFunction snapshot = snapshotOf(*model, store.sections());
  for (auto _ : state) {
    store.send(QStringLiteral("Which processes use the most memory?"), snapshot, QUuid::createUuid());
    // Results already queued by the refused runs are handled with the clock stopped, so they
    // neither count as send time nor pile up.
    state.PauseTiming();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["snapshot_bytes"] = double(snapshot().toUtf8().size());
}
BENCHMARK(BM_AskSend)->Iterations(200)->Unit(benchmark::kMillisecond);

// The snapshot alone, for comparison with send().
void BM_AskSnapshot(benchmark::State& state) {
  ensureApplication();
  AskBenchHome home;
  std::unique_ptr<ProcessListViewModel> model(machineOf(home.defaults, 2000, 5000));
  const AskStore::SnapshotFunction snapshot = snapshotOf(*model, SnapshotSections{});
  for (auto _ : state) benchmark::DoNotOptimize(snapshot());
}
BENCHMARK(BM_AskSnapshot)->Unit(benchmark::kMillisecond);

// The refresh loop (every second, 2,000 processes) while questions (the argument: 0 or 4) hang in
// real child processes: the longest a refresh came late, and the longest the GUI thread did not
// answer.
void BM_RefreshWhileQuestionsHang(benchmark::State& state) {
  ensureApplication();
  for (auto _ : state) {
    AskBenchHome home;
    ProcessListServices services = ProcessListServices::inert(&home.defaults);
    services.uid = 1000;
    services.pid = 1;
    const RefreshSample sample = benchmachine::sampleOf(2000, 5000, 0);
    // Every refresh gets the same prepared sample, so the cost of reading a real machine stays out
    // of the figures.
    services.scan = [sample] { return sample.scan; };
    ProcessListViewModel model(services);
    model.setInterval(RefreshInterval::one);
    auto ask = std::make_unique<AskStore>(home.services(std::make_shared<ProcessRunner>()));
    ask->grantConsent();
    const AskStore::SnapshotFunction snapshot = snapshotOf(model, ask->sections());
    for (int i = 0; i < state.range(0); ++i) ask->send(QStringLiteral("Question %1").arg(i), snapshot, QUuid::createUuid());

    QElapsedTimer clock;
    clock.start();
    // lastRefresh is -1 until the first refresh, which only sets the starting point. Refreshes at
    // 20, 1025 and 2060 ms give gaps of 1005 and 1035, reported as 35 ms late.
    qint64 lastRefresh = -1, longestGap = 0, longestStall = 0, lastTick = 0;
    int refreshes = 0;
    QObject::connect(&model, &ProcessListViewModel::refreshed, [&] {
      const qint64 at = clock.elapsed();
      if (lastRefresh >= 0) longestGap = std::max(longestGap, at - lastRefresh);
      lastRefresh = at;
      ++refreshes;
    });
    QTimer ticker;
    // A coarse timer may drift by some percent of its interval, which would read as a stall.
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      const qint64 at = clock.elapsed();
      // The tick's own 10 ms period is taken off: ticks at 40 and 95 ms mean a stall of 45.
      // lastTick starts at 0, so the first tick also covers the time spent in start().
      longestStall = std::max(longestStall, at - lastTick - 10);
      lastTick = at;
    });
    model.start();
    ticker.start(10);
    while (clock.elapsed() < 6000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    state.counters["hanging_questions"] = double(ask->flights().size());
    state.counters["refreshes"] = refreshes;
    // Also 0 when fewer than two refreshes came, so read it together with the refreshes counter.
    state.counters["longest_refresh_late_ms"] = double(std::max<qint64>(0, longestGap - 1000));
    state.counters["longest_gui_stall_ms"] = double(longestStall);
    ask.reset();  // stops the four children
  }
}
BENCHMARK(BM_RefreshWhileQuestionsHang)->Arg(0)->Arg(4)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
