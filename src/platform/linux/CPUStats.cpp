#include "platform/CPUStats.h"

#include <QMutex>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>

#include "platform/LibProc.h"

namespace CPUStats {

std::optional<Ticks> parseTicks(QByteArrayView procStat) {
  if (!procStat.startsWith("cpu ")) return std::nullopt;
  // user nice system idle iowait irq softirq steal ...
  std::array<quint64, 8> values{};
  qsizetype count = 0;
  const char* at = procStat.data() + 4;
  const char* end = procStat.data() + procStat.size();
  while (count < qsizetype(values.size()) && at < end && *at != '\n') {
    while (at < end && *at == ' ') ++at;
    const auto [next, ec] = std::from_chars(at, end, values[count]);
    if (ec != std::errc()) break;
    ++count;
    at = next;
  }
  if (count < 4) return std::nullopt;
  // Interrupt time is kernel time and I/O wait is idle time; stolen time was spent by
  // other guests of the host and belongs to neither.
  return Ticks{values[0], values[2] + values[5] + values[6], values[3] + values[4], values[1]};
}

CPUSnapshot sample(const QList<qint32>& pids) {
  static QMutex lock;
  static State state;
  QMutexLocker locker(&lock);
  return sample(pids, KernelRoot{}, state);
}

CPUSnapshot sample(const QList<qint32>& pids, const KernelRoot& root, State& state) {
  qint64 threads = 0;
  for (const qint32 pid : pids)
    if (const auto stat = LibProc::stat(pid, root); stat && !stat->isKernelThread()) threads += stat->threads;
  return sampleLoad(threads, root, state);
}

CPUSnapshot sampleLoad(qint64 threads) {
  static QMutex lock;
  static State state;
  QMutexLocker locker(&lock);
  return sampleLoad(threads, KernelRoot{}, state);
}

CPUSnapshot sampleLoad(qint64 threads, const KernelRoot& root, State& state) {
  CPUSnapshot snapshot;
  const auto text = root.readProc("stat");
  if (const auto ticks = text ? parseTicks(*text) : std::nullopt) {
    if (state.previousTicks) {
      const Ticks& before = *state.previousTicks;
      // Signed and clamped at 0: the kernel's counters can go backwards (I/O wait does).
      auto delta = [](quint64 now, quint64 then) { return std::max<qint64>(0, qint64(now) - qint64(then)); };
      const qint64 user = delta(ticks->user + ticks->nice, before.user + before.nice);
      const qint64 system = delta(ticks->system, before.system);
      const qint64 idle = delta(ticks->idle, before.idle);
      const qint64 total = user + system + idle;
      if (total > 0) {
        snapshot.user = double(user) / double(total) * 100.0;
        snapshot.system = double(system) / double(total) * 100.0;
        snapshot.idle = double(idle) / double(total) * 100.0;
        snapshot.sharesMeasured = true;
      }
    }
    state.previousTicks = *ticks;
  }

  if (root.live) {
    std::array<double, 3> load{};
    if (getloadavg(load.data(), 3) == 3) snapshot.loadAverage = {load[0], load[1], load[2]};
  } else if (const auto loadavg = root.readProc("loadavg")) {
    const QList<QByteArray> fields = loadavg->split(' ');
    if (fields.size() >= 3) snapshot.loadAverage = {fields[0].toDouble(), fields[1].toDouble(), fields[2].toDouble()};
  }

  snapshot.threads = decltype(snapshot.threads)(threads);
  // Every process's stat is readable to anyone here: the sum is whole.
  snapshot.threadsArePartial = false;
  return snapshot;
}

}  // namespace CPUStats
