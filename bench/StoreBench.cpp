#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "platform/UserDefaults.h"
#include "viewmodels/ProcessListViewModel.h"

namespace {

// A machine of `processes` processes and `portRows` socket rows, some of them churning.
RefreshSample sampleOf(int processes, int portRows, int generation) {
  RefreshSample sample;
  const int perProcess = std::max(1, portRows / processes);
  int rows = 0;
  for (int i = 0; i < processes; ++i) {
    ProcessEntry e;
    // A tenth of the pids change every refresh.
    e.pid = 1000 + i + (i % 10 == 0 ? generation * 100000 : 0);
    e.ppid = 1;
    e.uid = i % 3 == 0 ? 0 : 1000;
    e.user = e.uid == 0 ? QStringLiteral("root") : QStringLiteral("me");
    e.name = QStringLiteral("proc-%1").arg(i % 400);
    e.path = QStringLiteral("/usr/lib/app%1/bin/proc-%2").arg(i % 50).arg(i % 400);
    e.startTime = QDateTime::fromSecsSinceEpoch(1'700'000'000 + i, Qt::UTC);
    e.cpu = (i * 7 + generation) % 100 / 3.0;
    e.rss = quint64(i) * 4096 * 100;
    e.isAccessible = true;
    QList<SocketInfo> sockets;
    for (int k = 0; k < perProcess && rows < portRows; ++k, ++rows) {
      const bool listening = k == 0;
      // One process in twenty listens beyond loopback, as services do on a desktop.
      const QString bind = i % 20 == 0 ? QStringLiteral("*") : QStringLiteral("127.0.0.1");
      sockets.append(SocketInfo{3 + k, QStringLiteral("TCP"), listening ? bind : QStringLiteral("10.0.0.5"),
                                quint16(1024 + i % 3000), listening ? QStringLiteral("*") : QStringLiteral("10.0.0.9"),
                                quint16(listening ? 0 : 40000 + k), listening ? QStringLiteral("LISTEN")
                                                                              : QStringLiteral("ESTABLISHED"),
                                listening});
      if (listening) e.listeningPorts = {{QStringLiteral("TCP"), quint16(1024 + i % 3000)}};
    }
    sample.scan.sockets.insert(e.pid, sockets);
    sample.scan.processes.append(e);
  }
  sample.memory.physical = 16ull << 30;
  return sample;
}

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
  store.applySample(sampleOf(processes, ports, 0));
  for (int i = 0; i < 200 && QCoreApplication::instance(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  QList<RefreshSample> samples;
  for (int g = 1; g <= 8; ++g) samples.append(sampleOf(processes, ports, g));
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
