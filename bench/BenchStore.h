#pragma once

#include <QEventLoop>

#include "viewmodels/ProcessListViewModel.h"

namespace benchstore {

// Services that touch nothing, as a desktop in front of the user sees them: 16 GB of memory,
// 4 GB of it wired, the application active. Benchmarks add their scans.
inline ProcessListServices desktop(UserDefaults& defaults) {
  ProcessListServices s = ProcessListServices::inert(&defaults);
  s.sampleMemory = [] {
    MemorySnapshot m;
    m.physical = 16ull << 30;
    m.wired = 4ull << 30;
    return m;
  };
  s.isApplicationActive = [] { return true; };
  s.uid = 1000;
  s.pid = 99;
  return s;
}

// One whole refresh (the scan on the pool, the rest here), waited for with the event loop.
inline void refreshAndWait(ProcessListViewModel& store) {
  QEventLoop loop;
  bool finished = false;
  store.refresh([&] {
    finished = true;
    loop.quit();
  });
  if (!finished) loop.exec();
}

}  // namespace benchstore
