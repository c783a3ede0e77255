#pragma once

#include <QtGlobal>
#include <optional>

#include "models/MemoryPressureLevel.h"

// Sizes in bytes.
struct MemorySnapshot {
  quint64 physical = 0;
  quint64 appMemory = 0;
  quint64 wired = 0;
  quint64 compressed = 0;
  quint64 cachedFiles = 0;
  quint64 swapUsed = 0;
  MemoryPressureLevel pressure = MemoryPressureLevel::normal;
  // The figures Linux itself reports, as free(1) names them.
  quint64 used = 0;             // what is not available: MemTotal - MemAvailable
  quint64 buffersAndCache = 0;  // Buffers + Cached + SReclaimable
  quint64 shared = 0;           // Shmem
  quint64 available = 0;        // MemAvailable
  std::optional<quint64> zswap;  // the zswap pool, only where zswap is on or holds pages
  std::optional<quint64> zram;   // memory the zram devices take, only where one is set up

  bool operator==(const MemorySnapshot&) const = default;
};
