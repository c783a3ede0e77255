#pragma once

#include <QByteArrayView>
#include <QList>
#include <optional>

#include "models/CPUSnapshot.h"
#include "platform/KernelRoot.h"

// CPU load since the previous sample, load averages and the thread count.
namespace CPUStats {

// Cumulative ticks of all CPUs from the "cpu" line of /proc/stat.
struct Ticks {
  quint64 user = 0;
  quint64 system = 0;
  quint64 idle = 0;
  quint64 nice = 0;

  bool operator==(const Ticks&) const = default;
};

// The previous reading; whoever samples owns one.
struct State {
  std::optional<Ticks> previousTicks;
};

std::optional<Ticks> parseTicks(QByteArrayView procStat);

// The live machine, against a state shared by the callers of this function; the thread count is
// summed over the given processes.
CPUSnapshot sample(const QList<qint32>& pids);
CPUSnapshot sample(const QList<qint32>& pids, const KernelRoot& root, State& state);
// The same with a thread count the caller already has (the scan reads every stat file anyway).
CPUSnapshot sampleLoad(qint64 threads);
CPUSnapshot sampleLoad(qint64 threads, const KernelRoot& root, State& state);

}  // namespace CPUStats
