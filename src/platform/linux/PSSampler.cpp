/*
 * Works out each process's CPU share and resident memory by comparing two scans of the proc
 * folder. `sample` collects one reading per pid and hands the list to `History::advance`, which
 * compares it with the readings kept from the call before and then replaces them. Callers that
 * share a History must take turns, as the overload without arguments does with its mutex.
 */
#include "platform/PSSampler.h"

#include <QMutex>

#include <algorithm>

#include "platform/LibProc.h"

namespace PSSampler {

QHash<qint32, Sample> History::advance(const QList<Reading>& readings, double uptime, double secondsPerTick,
                                      double readsEnd) {
  // A process a few milliseconds old read tens of milliseconds into a scan would otherwise use
  // several cores' worth of its short life.
  const double lifeEnd = std::max(uptime, readsEnd);
  QHash<qint32, Sample> samples;
  samples.reserve(readings.size());
  QHash<qint32, Previous> next;
  next.reserve(readings.size());
  for (const Reading& reading : readings) {
    Sample sample{0, reading.rssBytes, reading.command};
    const auto before = previous_.constFind(reading.pid);
    const double interval = uptime_ ? uptime - *uptime_ : 0;
    // Equal start ticks prove it is the same process and not a new one under a reused pid. Without
    // a match, or when no time has passed, the average over the process's life is used.
    if (before != previous_.constEnd() && before->startTicks == reading.startTicks && interval > 0) {
      // Signed, clamped: a counter that went backwards is no load.
      const qint64 used = std::max<qint64>(0, qint64(reading.cpuTicks) - qint64(before->cpuTicks));
      // With 0.01 s per tick, 50 ticks over 2 s give 25; two busy cores give 200.
      sample.cpu = double(used) * secondsPerTick / interval * 100.0;
    } else {
      const double alive = lifeEnd - double(reading.startTicks) * secondsPerTick;
      if (alive > 0) sample.cpu = double(reading.cpuTicks) * secondsPerTick / alive * 100.0;
    }
    samples.insert(reading.pid, sample);
    next.insert(reading.pid, {reading.startTicks, reading.cpuTicks});
  }
  // Replacing the whole table drops exited processes, so it cannot grow without bound.
  previous_ = std::move(next);
  uptime_ = uptime;
  return samples;
}

QHash<qint32, Sample> sample() {
  static QMutex lock;
  static History history;
  QMutexLocker locker(&lock);
  return sample(KernelRoot{}, history);
}

QHash<qint32, Sample> sample(const KernelRoot& root, History& history) {
  const double uptime = root.uptime();
  QList<Reading> readings;
  for (const qint32 pid : LibProc::pids(root)) {
    const auto stat = LibProc::stat(pid, root);
    if (!stat) continue;  // exited
    const quint64 resident = LibProc::residentPages(pid, root).value_or(stat->rssPages);
    readings.append({pid, stat->startTicks, stat->utime + stat->stime, resident * LibProc::pageSize(),
                     LibProc::firstArgument(pid, root).value_or(QString())});
  }
  // The uptime is read again here, after the last process, to give `readsEnd`.
  return history.advance(readings, uptime, LibProc::machTimeToSeconds(), root.uptime());
}

}  // namespace PSSampler
