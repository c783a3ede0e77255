#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <atomic>
#include <memory>

#include "BenchApplication.h"
#include "BenchMachine.h"
#include "platform/UserDefaults.h"
#include "viewmodels/ProcessListViewModel.h"
#include "views/main/MainWindow.h"

namespace {

// The machine of bench/load.sh beside a desktop's own: `extra` sleeping python processes holding
// `sockets` loopback sockets in all (every other one a TCP listener, the rest UDP), and 150 other
// processes, some started by units. Every scan is made anew, with texts of its own as a real
// scan has; only the CPU figures of a few processes differ from one round to the next.
ScanResult quietMachine(int extra, int sockets, int round) {
  ScanResult scan;
  const QDateTime boot = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
  for (int i = 0; i < 150; ++i) {
    ProcessEntry e;
    e.pid = 100 + i;
    e.ppid = i == 0 ? 0 : 100;
    e.uid = i % 3 == 0 ? 0 : 1000;
    e.user = e.uid == 0 ? QStringLiteral("root") : QStringLiteral("me");
    e.name = QStringLiteral("daemon%1").arg(i);
    e.path = i % 10 == 9 ? QStringLiteral("/opt/vendor%1/bin/%2").arg(i).arg(e.name)
                         : QStringLiteral("/usr/lib/pkg%1/%2").arg(i % 40).arg(e.name);
    e.startTime = boot.addSecs(i);
    e.cpu = i < 6 ? double((i * 13 + round * 7) % 40) / 4.0 : 0.0;
    e.rss = quint64(i + 1) * 4'194'304;
    e.isAccessible = i % 4 != 0;
    if (i % 15 == 0) {
      e.listeningPorts = {{QStringLiteral("TCP"), quint16(8000 + i)}};
      scan.sockets[e.pid] = {SocketInfo{3, QStringLiteral("TCP"), QStringLiteral("*"), quint16(8000 + i),
                                        QStringLiteral("*"), 0, QStringLiteral("LISTEN"), true}};
    }
    scan.processes.append(e);
  }
  for (int i = 0; i < extra; ++i) {
    ProcessEntry e;
    e.pid = 10'000 + i;
    e.ppid = 9'999;
    e.user = QStringLiteral("root");
    e.name = QStringLiteral("python3.11");
    e.path = QStringLiteral("/usr/bin/python3.11");
    e.startTime = boot.addSecs(600);
    e.cpu = 0.0;
    e.rss = 10'813'440;
    e.isAccessible = true;
    const int share = sockets / extra + (i < sockets % extra ? 1 : 0);
    const QString address = QStringLiteral("127.%1.%2.%3").arg(1 + i / 65536).arg((i / 256) % 256).arg(i % 256 ? i % 256 : 1);
    QList<SocketInfo> held;
    for (int j = 0; j < share; ++j) {
      const bool tcp = j % 2 == 0;
      const quint16 port = quint16(30'000 + (i * 7 + j) % 30'000);
      held.append(SocketInfo{3 + j, tcp ? QStringLiteral("TCP") : QStringLiteral("UDP"), address, port,
                             QStringLiteral("*"), 0, tcp ? QStringLiteral("LISTEN") : QStringLiteral("BOUND"), tcp});
      if (tcp) e.listeningPorts.append({QStringLiteral("TCP"), port});
    }
    std::sort(e.listeningPorts.begin(), e.listeningPorts.end());
    if (!held.isEmpty()) scan.sockets[e.pid] = held;
    scan.processes.append(e);
  }
  scan.threads = scan.processes.size();
  return scan;
}

ProcessListServices quietServices(UserDefaults& defaults, int extra, int sockets,
                                  std::shared_ptr<std::atomic<int>> round) {
  ProcessListServices s = ProcessListServices::inert(&defaults);
  s.scan = [extra, sockets, round] { return quietMachine(extra, sockets, round->load()); };
  s.readSignature = [](const QString& path) {
    SignatureInfo info = SignatureInfo::unknown();
    info.kind = path.startsWith(QLatin1String("/opt/")) ? SigningKind::unsigned_ : SigningKind::apple;
    return info;
  };
  s.jobForProcess = [](const ProcessEntry& e) -> std::optional<LaunchJobInfo> {
    if (e.pid >= 10'000 || e.pid % 2 != 0) return std::nullopt;
    LaunchJobInfo job;
    job.label = e.name + QStringLiteral(".service");
    job.plistPath = QStringLiteral("/usr/lib/systemd/system/") + job.label;
    return job;
  };
  benchmachine::asADesktop(s);
  return s;
}

}  // namespace

// A refresh at 2,000 quiet processes and 3,000 loopback sockets when nothing changed but a few
// CPU figures: the whole pipeline (scan on a pool thread, then the GUI thread's share). The CPU
// column is the GUI thread alone; with the window (third argument 1, 2, 3: showing Processes,
// Ports or Triage) the view shown works out its rows and the window repaints what they changed.
static void BM_RefreshUnchanged(benchmark::State& state) {
  benchApplication();
  QTemporaryDir dir;
  UserDefaults defaults(QStringLiteral("bench"), dir.path());
  auto round = std::make_shared<std::atomic<int>>(0);
  ProcessListViewModel store(quietServices(defaults, int(state.range(0)), int(state.range(1)), round));
  store.setInterval(RefreshInterval::paused);
  std::unique_ptr<MainWindow> window;
  if (state.range(2) != 0) {
    const AppMode modes[] = {AppMode::processes, AppMode::ports, AppMode::triage};
    store.setMode(modes[state.range(2) - 1]);
    window = std::make_unique<MainWindow>(store);
    window->show();
  }
  QCoreApplication::processEvents();
  for (int i = 0; i < 3; ++i) {  // signatures cached, tables filled
    ++*round;
    benchmachine::refreshAndWait(store);
    for (int k = 0; k < 20; ++k) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  for (auto _ : state) {
    ++*round;
    benchmachine::refreshAndWait(store);
    // The coalesced view updates, then the repaints they asked for.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_RefreshUnchanged)
    ->Args({2000, 3000, 0})
    ->Args({2000, 3000, 1})
    ->Args({2000, 3000, 2})
    ->Args({2000, 3000, 3})
    ->Unit(benchmark::kMillisecond);
