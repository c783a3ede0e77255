#include "platform/DiskStats.h"

#include <QList>
#include <QMutex>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

namespace {

constexpr quint64 kSectorBytes = 512;  // diskstats counts 512-byte sectors whatever the device's own size

}  // namespace

namespace DiskStats {

DiskSnapshot totals(const KernelRoot& root, QHash<QByteArray, bool>* wholeDisks) {
  DiskSnapshot snapshot;
  const auto text = root.readProc("diskstats");
  if (!text) return snapshot;
  // Only devices still listed are remembered, so one that comes back is asked about again.
  QHash<QByteArray, bool> seen;
  for (const QByteArray& line : text->split('\n')) {
    // major minor name reads merged sectors ms writes merged sectors ...
    std::array<QByteArrayView, 10> fields;
    qsizetype count = 0;
    for (qsizetype i = 0; i < line.size() && count < qsizetype(fields.size());) {
      while (i < line.size() && line[i] == ' ') ++i;
      qsizetype j = i;
      while (j < line.size() && line[j] != ' ') ++j;
      if (j > i) fields[count++] = QByteArrayView(line).sliced(i, j - i);
      i = j;
    }
    if (count < qsizetype(fields.size())) continue;
    const QByteArray key = QByteArrayView(line).first(fields[2].data() + fields[2].size() - line.data()).toByteArray();
    std::optional<bool> whole;
    if (wholeDisks)
      if (const auto known = wholeDisks->constFind(key); known != wholeDisks->cend()) whole = *known;
    if (!whole) {
      // Partitions, loop and virtual devices have no device folder; "/" in a name is "!" under /sys.
      QByteArray name = fields[2].toByteArray();
      name.replace('/', '!');
      struct stat info{};
      whole = ::stat(root.sysPath("block/" + name + "/device").constData(), &info) == 0;
    }
    seen.insert(key, *whole);
    if (!*whole) continue;
    quint64 values[4]{};
    const QByteArrayView parts[4]{fields[3], fields[7], fields[5], fields[9]};
    for (int k = 0; k < 4; ++k) std::from_chars(parts[k].data(), parts[k].data() + parts[k].size(), values[k]);
    snapshot.reads += values[0];
    snapshot.writes += values[1];
    snapshot.bytesRead += values[2] * kSectorBytes;
    snapshot.bytesWritten += values[3] * kSectorBytes;
  }
  if (wholeDisks) *wholeDisks = std::move(seen);
  return snapshot;
}

DiskSnapshot sample() {
  static QMutex lock;
  static State state;
  QMutexLocker locker(&lock);
  return sample(KernelRoot{}, state, std::chrono::steady_clock::now());
}

DiskSnapshot sample(const KernelRoot& root, State& state, std::chrono::steady_clock::time_point now) {
  DiskSnapshot snapshot = totals(root, &state.wholeDisks);
  if (state.previous) {
    const auto& [before, at] = *state.previous;
    const double elapsed = std::chrono::duration<double>(now - at).count();
    if (elapsed > 0) {
      // A total that fell (a disk went away) gives no traffic for this sample, not a huge rate.
      auto rate = [elapsed](quint64 current, quint64 previous) {
        return double(std::max<qint64>(0, qint64(current) - qint64(previous))) / elapsed;
      };
      snapshot.readsPerSecond = rate(snapshot.reads, before.reads);
      snapshot.writesPerSecond = rate(snapshot.writes, before.writes);
      snapshot.bytesReadPerSecond = rate(snapshot.bytesRead, before.bytesRead);
      snapshot.bytesWrittenPerSecond = rate(snapshot.bytesWritten, before.bytesWritten);
      snapshot.ratesMeasured = true;
    }
  }
  state.previous = std::make_pair(snapshot, now);
  return snapshot;
}

}  // namespace DiskStats
