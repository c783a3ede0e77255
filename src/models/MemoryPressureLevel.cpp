/*
 * Converts pressure levels to and from their raw numbers; a number without a level, such as 3,
 * gives nullopt.
 */
#include "models/MemoryPressureLevel.h"

int toRaw(MemoryPressureLevel level) {
  return int(level);
}

template <>
std::optional<MemoryPressureLevel> fromRaw<MemoryPressureLevel, int>(const int& raw) {
  switch (raw) {
    case 1: return MemoryPressureLevel::normal;
    case 2: return MemoryPressureLevel::warning;
    case 4: return MemoryPressureLevel::critical;
    default: return std::nullopt;
  }
}
