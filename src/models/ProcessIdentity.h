#pragma once

#include <QDateTime>
#include <QHashFunctions>
#include <QtGlobal>

// One process over time: a pid alone names whichever process holds it now, so every view that
// keeps a process keeps its start time too. A pid taken again is a different process.
struct ProcessIdentity {
  qint32 pid = 0;
  QDateTime startTime;  // invalid when the process was not listed when it was named

  bool operator==(const ProcessIdentity&) const = default;
};

inline size_t qHash(const ProcessIdentity& process, size_t seed = 0) {
  return qHashMulti(seed, process.pid, process.startTime.toMSecsSinceEpoch());
}
