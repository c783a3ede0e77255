#pragma once

#include <QByteArrayView>

#include "models/MemorySnapshot.h"
#include "platform/KernelRoot.h"

// Memory use from /proc/meminfo and the pressure level from /proc/pressure/memory. Keeps nothing.
namespace MemoryStats {

MemorySnapshot sample(const KernelRoot& root = {});
// The sizes of one meminfo text; the pressure is left normal.
MemorySnapshot fromMeminfo(QByteArrayView meminfo);
// The memory the zram devices take (their mm_stat's mem_used_total), or none where no zram device
// is set up.
std::optional<quint64> zramUse(const KernelRoot& root);
// The level of one pressure-stall text.
MemoryPressureLevel pressureLevel(QByteArrayView psi);

}  // namespace MemoryStats
