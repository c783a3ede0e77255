#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>

namespace SampleBuffer {
// Appends, then drops the oldest values beyond the limit.
void append(QList<double>& ring, double value, int limit);
// The last n values, zeros in front when there are fewer.
QList<double> padded(const QList<double>& values, int n);
}  // namespace SampleBuffer

struct ProcessSamples {
  static constexpr int kLength = 40;

  QList<double> cpu;  // fraction of one core, oldest first
  QList<double> rss;  // bytes, oldest first
  QDateTime startTime;  // of the process sampled; another one restarts the rings

  // The memory ring scaled to its own peak, padded to 40.
  QList<double> paddedRSS() const;

  bool operator==(const ProcessSamples&) const = default;
};

struct ProcessSampleHistory {
  QHash<qint32, ProcessSamples> samples;

  void record(qint32 pid, const QDateTime& startTime, double cpu, double rss);
  void prune(const QSet<qint32>& keeping);

  bool operator==(const ProcessSampleHistory&) const = default;
};
