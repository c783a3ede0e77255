#pragma once

#include <QtGlobal>

// Counters since boot over all whole disks, and rates since the previous sample.
struct DiskSnapshot {
  quint64 reads = 0;
  quint64 writes = 0;
  quint64 bytesRead = 0;
  quint64 bytesWritten = 0;
  double readsPerSecond = 0;
  double writesPerSecond = 0;
  double bytesReadPerSecond = 0;
  double bytesWrittenPerSecond = 0;
  // The rates are a difference between two readings: until the second, they are placeholders.
  bool ratesMeasured = false;

  bool operator==(const DiskSnapshot&) const = default;
};
