#pragma once

#include <QList>
#include <QString>

#include "models/PortEntry.h"
#include "models/ProcessEntry.h"

// The live selections of the widget markers.
namespace AskWidgets {

struct PortStateCount {
  QString state;
  int count = 0;

  bool operator==(const PortStateCount&) const = default;
};

// Processes with a CPU share above 0, busiest first, then by pid.
QList<ProcessEntry> topCPU(const QList<ProcessEntry>& processes, int limit);
// Processes with a known, non-zero resident size, largest first, then by pid.
QList<ProcessEntry> topMemory(const QList<ProcessEntry>& processes, int limit);
// Socket rows counted by exact state: "LISTEN" first, then by count (highest first), then by state.
QList<PortStateCount> portStates(const QList<PortEntry>& ports, int limit);

}  // namespace AskWidgets
