#pragma once

#include <QEventLoop>

#include "viewmodels/ProcessListServices.h"
#include "viewmodels/ProcessListViewModel.h"

namespace benchmachine {

// The figures of a 16 GB desktop whose window is active, for the application (uid 1000, pid 99).
inline void asADesktop(ProcessListServices& s) {
  s.sampleMemory = [] {
    MemorySnapshot m;
    m.physical = 16ull << 30;
    m.wired = 4ull << 30;
    return m;
  };
  s.isApplicationActive = [] { return true; };
  s.uid = 1000;
  s.pid = 99;
}

// One refresh, waited for on the event loop.
inline void refreshAndWait(ProcessListViewModel& store) {
  QEventLoop loop;
  bool finished = false;
  store.refresh([&] {
    finished = true;
    loop.quit();
  });
  if (!finished) loop.exec();
}

// A machine of `processes` processes and `portRows` socket rows, some of them churning.
inline RefreshSample sampleOf(int processes, int portRows, int generation) {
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

}  // namespace benchmachine
