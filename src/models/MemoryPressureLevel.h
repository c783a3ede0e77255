#pragma once

#include <optional>

#include "models/RawValue.h"

// Raw values are the kernel levels of the original platform.
enum class MemoryPressureLevel { normal = 1, warning = 2, critical = 4 };

int toRaw(MemoryPressureLevel level);
template <>
std::optional<MemoryPressureLevel> fromRaw<MemoryPressureLevel, int>(const int& raw);
