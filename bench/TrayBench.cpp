// The tray's share of a refresh: the panel's update over a large machine, and drawing a label.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "BenchApplication.h"
#include "platform/UserDefaults.h"
#include "viewmodels/ProcessListViewModel.h"
#include "views/menubar/MenuBarPanel.h"
#include "views/menubar/TrayIconPainter.h"

namespace {

// 2,000 processes and 5,000 sockets, half of them listening.
ScanResult largeScan() {
  ScanResult scan;
  for (int i = 0; i < 2000; ++i) {
    ProcessEntry e;
    e.pid = 100 + i;
    e.ppid = 1;
    e.uid = 1000;
    e.name = QStringLiteral("proc%1").arg(i % 300);
    e.isAccessible = true;
    scan.processes.append(e);
    // Even processes get three sockets and odd ones two: 1,000 × 3 + 1,000 × 2 = 5,000. Only the
    // first socket of each process listens.
    for (int k = 0; k < (i % 2 == 0 ? 3 : 2); ++k) {
      const bool listening = k == 0;
      scan.sockets[e.pid].append(SocketInfo{3 + k, QStringLiteral("TCP"),
                                            i % 3 == 0 ? QStringLiteral("127.0.0.1") : QStringLiteral("0.0.0.0"),
                                            quint16(2000 + i), QStringLiteral("*"), 0,
                                            listening ? QStringLiteral("LISTEN") : QStringLiteral("ESTABLISHED"),
                                            listening});
    }
  }
  return scan;
}

void BM_PanelUpdate(benchmark::State& state) {
  // Comes first because widgets need an application object before they are created.
  benchApplication();
  QTemporaryDir dir;
  // Declared before the store, which is handed its address, so it is destroyed after it.
  UserDefaults defaults(QStringLiteral("bench"), dir.path());
  ProcessListServices s = ProcessListServices::inert(&defaults);
  const ScanResult scan = largeScan();
  // The lambda holds its own copy of the scan, and it must be set before the services are moved
  // into the store.
  s.scan = [scan] { return scan; };
  ProcessListViewModel store(std::move(s));
  store.setInterval(RefreshInterval::paused);
  bool done = false;
  // The refresh reports its end through the callback, so events are pumped until then and the
  // panel is built over a store that already has its data.
  store.refresh([&done] { done = true; });
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  MenuBarPanel panel(store);
  panel.show();
  for (auto _ : state) {
    // Raising the signal by hand drives the panel without a new scan, which keeps scanning out of
    // the measured time.
    Q_EMIT store.portsChanged();
    QCoreApplication::processEvents();  // the coalesced update
    benchmark::DoNotOptimize(panel.tiles());
  }
}
BENCHMARK(BM_PanelUpdate)->Unit(benchmark::kMicrosecond);

void BM_DrawTrayLabel(benchmark::State& state) {
  benchApplication();
  int percent = 0;
  // The percentage runs from 0 to 100 and starts again at 0 on the 102nd iteration, so successive
  // labels differ.
  for (auto _ : state) {
    // Every size at 1x and 2x, as one icon update draws it.
    const QIcon icon = TrayIconPainter::icon(MenuBarLabelLook::of(MenuBarLabelState::cpuPercent(percent++ % 101)));
    benchmark::DoNotOptimize(icon.availableSizes().size());
  }
}
BENCHMARK(BM_DrawTrayLabel)->Unit(benchmark::kMicrosecond);

}  // namespace
