#pragma once

#include <QtGlobal>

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

  bool operator==(const MemorySnapshot&) const = default;
};
