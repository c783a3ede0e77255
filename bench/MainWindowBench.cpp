#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <memory>

#include "BenchApplication.h"
#include "BenchMachine.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"
#include "viewmodels/ProcessListViewModel.h"
#include "views/inspector/SelectableText.h"
#include "views/kit/Fonts.h"
#include "views/kit/Theme.h"
#include "views/main/ContentView.h"
#include "views/main/MainWindow.h"
#include "views/processes/ProcessTableView.h"

namespace {

QApplication& application() { return benchApplication(); }

// Ten scans of `count` processes, each with 1 % of the processes replaced and every CPU
// figure moved, so each refresh reorders the table and inserts and removes rows.
QList<ScanResult> churningScans(int count) {
  const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
  QList<ProcessEntry> base;
  int nextPid = 100;
  const auto make = [&](int seed) {
    ProcessEntry e;
    e.pid = nextPid++;
    e.ppid = 1;
    e.uid = seed % 5 == 0 ? 0 : 1000;
    e.user = e.uid == 0 ? QStringLiteral("root") : QStringLiteral("me");
    e.name = QStringLiteral("proc%1").arg(seed % 300);
    e.path = QStringLiteral("/usr/lib/app%1/bin/%2").arg(seed % 60).arg(e.name);
    e.startTime = now.addSecs(-seed * 7);
    e.rss = quint64(seed % 997) * 1048576;
    e.isAccessible = true;
    if (seed % 40 == 0) e.listeningPorts = {{QStringLiteral("TCP"), quint16(2000 + seed % 5000)}};
    return e;
  };
  for (int i = 0; i < count; ++i) base.append(make(i));
  QList<ScanResult> scans;
  for (int round = 0; round < 10; ++round) {
    for (int k = 0; k < count / 100; ++k) base.replace((round * 37 + k * 101) % base.size(), make(nextPid));
    ScanResult scan;
    scan.processes = base;
    for (int i = 0; i < scan.processes.size(); ++i) {
      ProcessEntry& e = scan.processes[i];
      e.cpu = double((i * 7919 + round * 104729) % 1000) / 10.0;
      for (const ListeningPort& port : e.listeningPorts)
        scan.sockets[e.pid].append(SocketInfo{3, port.proto, QStringLiteral("0.0.0.0"), port.port,
                                              QStringLiteral("*"), 0, QStringLiteral("LISTEN"), true});
    }
    scans.append(scan);
  }
  return scans;
}

ProcessListServices services(const QList<ScanResult>& scans, std::shared_ptr<std::atomic<int>> round,
                             UserDefaults& defaults) {
  ProcessListServices s = ProcessListServices::inert(&defaults);
  s.scan = [scans, round] { return scans[round->load() % scans.size()]; };
  benchmachine::asADesktop(s);
  return s;
}

}  // namespace

// One refresh as the window sees it at a 1-second interval: the store applies a scan of N
// processes (lists, ports, findings, histories), the process table works out its rows and
// applies them as a diff, and the window repaints. The canned scan returns at once, so almost
// all of the time is GUI-thread work; the whole window is repainted, not only the changed rows.
static void BM_MainWindowRefresh(benchmark::State& state) {
  application();
  QTemporaryDir dir;
  UserDefaults defaults(QStringLiteral("bench"), dir.path());
  auto round = std::make_shared<std::atomic<int>>(0);
  const QList<ScanResult> scans = churningScans(int(state.range(0)));
  ProcessListViewModel store(services(scans, round, defaults));
  store.setInterval(RefreshInterval::paused);
  store.setSortOrder({{ProcessSortKey::cpu, SortOrder::reverse}});
  MainWindow window(store);
  window.show();
  QCoreApplication::processEvents();
  for (int i = 0; i < 3; ++i) {  // signatures cached, table filled
    ++*round;
    benchmachine::refreshAndWait(store);
    QCoreApplication::processEvents();
  }
  store.setSelection(scans[0].processes[state.range(0) / 2].pid);

  for (auto _ : state) {
    ++*round;
    benchmachine::refreshAndWait(store);
    QCoreApplication::processEvents();  // the table's coalesced update
    window.repaint();
  }
  state.counters["rows"] = double(window.content()->processTable()->rows().size());
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_MainWindowRefresh)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity();

// The table's share alone: the visible rows worked out again and applied as a diff, with no
// store refresh (a sort flip reorders every row).
static void BM_ProcessTableApply(benchmark::State& state) {
  application();
  QTemporaryDir dir;
  UserDefaults defaults(QStringLiteral("bench"), dir.path());
  auto round = std::make_shared<std::atomic<int>>(0);
  const QList<ScanResult> scans = churningScans(int(state.range(0)));
  ProcessListViewModel store(services(scans, round, defaults));
  store.setInterval(RefreshInterval::paused);
  ProcessTableView table(store);
  table.resize(800, 600);
  table.show();
  benchmachine::refreshAndWait(store);
  QCoreApplication::processEvents();
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    store.setSortOrder({{ProcessSortKey::cpu, flip ? SortOrder::forward : SortOrder::reverse}});
    benchmark::DoNotOptimize(table.items().size());
  }
}
BENCHMARK(BM_ProcessTableApply)->Arg(2000)->Unit(benchmark::kMillisecond);

// The Raw Plist card's text at the size budget: the layout is the cost of pressing "Show".
static void BM_ShowRawPlistText(benchmark::State& state) {
  application();
  QString text;
  while (text.size() < state.range(0))
    text += QStringLiteral("\t\t<string>") + QString(50, QLatin1Char('w')) + QStringLiteral("</string>\n");
  for (auto _ : state) {
    auto* shown = new SelectableText(text, Fonts::monospaced(10.5), Theme::textPrimary());
    shown->resize(380, 600);
    shown->show();
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(shown->heightForWidth(380));
    delete shown;
  }
}
BENCHMARK(BM_ShowRawPlistText)->Arg(PropertyList::kMaxXmlBytes)->Unit(benchmark::kMillisecond);
