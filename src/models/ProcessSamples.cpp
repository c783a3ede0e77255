/*
 * Keeps the latest cpu and memory readings of each pid in bounded lists and shapes them to a fixed
 * length. Recording appends to both lists together, so they stay equally long, and pruning drops
 * pids that are no longer wanted.
 */
#include "models/ProcessSamples.h"

#include <algorithm>

namespace SampleBuffer {

void append(QList<double>& ring, double value, int limit) {
  ring.append(value);
  if (ring.size() > limit) ring.remove(0, ring.size() - limit);
}

QList<double> padded(const QList<double>& values, int n) {
  if (n <= 0) return {};
  QList<double> result;
  result.reserve(n);
  const qsizetype take = std::min<qsizetype>(values.size(), n);
  // With n = 5, three values get two zeros in front; seven values get none and lose their oldest
  // two.
  for (qsizetype i = take; i < n; ++i) result.append(0.0);
  result.append(values.mid(values.size() - take));
  return result;
}

}  // namespace SampleBuffer

QList<double> ProcessSamples::paddedRSS() const {
  if (rss.isEmpty()) return QList<double>(kLength, 0.0);
  const double peak = *std::max_element(rss.cbegin(), rss.cend());
  // Guards the division below when all readings are zero.
  if (!(peak > 0)) return QList<double>(kLength, 0.0);
  QList<double> scaled;
  scaled.reserve(rss.size());
  for (double v : rss) scaled.append(v / peak);
  return SampleBuffer::padded(scaled, kLength);
}

void ProcessSampleHistory::record(qint32 pid, const QDateTime& startTime, double cpu, double rss) {
  auto& entry = samples[pid];
  // A pid seen for the first time has a default entry, so this test covers it along with a reused
  // pid.
  if (entry.startTime != startTime) entry = ProcessSamples{{}, {}, startTime};
  SampleBuffer::append(entry.cpu, cpu, ProcessSamples::kLength);
  SampleBuffer::append(entry.rss, rss, ProcessSamples::kLength);
}

void ProcessSampleHistory::prune(const QSet<qint32>& keeping) {
  // Collected first, because removing inside the loop would disturb the iterator.
  QList<qint32> gone;
  for (auto it = samples.cbegin(); it != samples.cend(); ++it)
    if (!keeping.contains(it.key())) gone.append(it.key());
  for (qint32 pid : gone) samples.remove(pid);
}
