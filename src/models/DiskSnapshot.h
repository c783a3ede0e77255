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

  bool operator==(const DiskSnapshot&) const = default;
};
