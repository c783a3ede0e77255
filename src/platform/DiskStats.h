#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <chrono>
#include <optional>
#include <utility>

#include "models/DiskSnapshot.h"
#include "platform/KernelRoot.h"

// Block-device traffic of the whole disks (those with <sys>/block/<name>/device), from /proc/diskstats.
namespace DiskStats {

// The previous sample; whoever samples owns one.
struct State {
  std::optional<std::pair<DiskSnapshot, std::chrono::steady_clock::time_point>> previous;
  // Whether each device seen ("major minor name") is a whole disk: asked of /sys once per device.
  QHash<QByteArray, bool> wholeDisks;
};

// Counters with zero rates. With `wholeDisks`, devices already known are not asked about again.
DiskSnapshot totals(const KernelRoot& root = {}, QHash<QByteArray, bool>* wholeDisks = nullptr);
// The live machine, against a state shared by the callers of this function.
DiskSnapshot sample();
DiskSnapshot sample(const KernelRoot& root, State& state, std::chrono::steady_clock::time_point now);

}  // namespace DiskStats
