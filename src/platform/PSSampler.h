#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include "platform/KernelRoot.h"

// CPU share, resident memory and command of every process, from /proc (no child process).
// The share is recent: CPU time used since the previous sample over the wall time between them,
// in percent (above 100 on several cores). A process seen for the first time reports its
// lifetime average.
namespace PSSampler {

struct Sample {
  double cpu = 0;  // percent
  quint64 rssBytes = 0;
  QString command;  // the first argument of the command line; may be empty

  bool operator==(const Sample&) const = default;
};

// What one read of a process gives.
struct Reading {
  qint32 pid = 0;
  quint64 startTicks = 0;  // tells a reused pid from the process it replaced
  quint64 cpuTicks = 0;  // user + system
  quint64 rssBytes = 0;
  QString command;
};

// The CPU times of the previous sample; whoever samples owns one.
class History {
 public:
  // Samples of these readings taken at `uptime` (seconds since boot), then remembers them
  // in place of the previous ones. `readsEnd`, when later than `uptime`, is when the last reading
  // was taken: a process seen for the first time is measured over its life up to then, since
  // its counters were read after `uptime` and may hold time it used after it.
  QHash<qint32, Sample> advance(const QList<Reading>& readings, double uptime, double secondsPerTick,
                                double readsEnd = 0);

 private:
  struct Previous {
    quint64 startTicks = 0;
    quint64 cpuTicks = 0;
  };
  QHash<qint32, Previous> previous_;
  std::optional<double> uptime_;
};

// Every process of the live /proc, against a history shared by the callers of this function.
QHash<qint32, Sample> sample();
QHash<qint32, Sample> sample(const KernelRoot& root, History& history);

}  // namespace PSSampler
