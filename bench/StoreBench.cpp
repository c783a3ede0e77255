#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "platform/UserDefaults.h"
#include "viewmodels/ProcessListViewModel.h"

#include "BenchMachine.h"

namespace {

void BM_StoreApplyRefresh(benchmark::State& state) {
  int argc = 0;
  static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, nullptr);
  (void)app;
  QTemporaryDir dir;
  UserDefaults defaults(QStringLiteral("bench"), dir.path());
  ProcessListServices services = ProcessListServices::inert(&defaults);
  services.uid = 1000;
  services.pid = 1;
  ProcessListViewModel store(services);
  const int processes = static_cast<int>(state.range(0));
  const int ports = static_cast<int>(state.range(1));
  // Warm: the signature cache fills, as it does after the first refresh.
  store.applySample(benchmachine::sampleOf(processes, ports, 0));
  for (int i = 0; i < 200 && QCoreApplication::instance(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  QList<RefreshSample> samples;
  for (int g = 1; g <= 8; ++g) samples.append(benchmachine::sampleOf(processes, ports, g));
  int g = 0;
  const bool withList = state.range(2) != 0;
  for (auto _ : state) {
    store.applySample(samples[g++ % samples.size()]);
    // What the visible table reads once per change.
    if (withList) benchmark::DoNotOptimize(store.visibleProcesses());
  }
}
// The GUI-thread half of one refresh, then (third argument 1) the sorted list the table reads.
BENCHMARK(BM_StoreApplyRefresh)->Args({2000, 5000, 0})->Args({2000, 5000, 1})->Unit(benchmark::kMillisecond);

}  // namespace
