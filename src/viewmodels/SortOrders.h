#pragma once

#include <QList>

#include "models/LaunchItem.h"
#include "models/PortEntry.h"
#include "models/ProcessEntry.h"

enum class SortOrder { forward, reverse };

// One sort key of a row type with its direction; a table's order is a list of them.
template <typename Key>
struct SortDescriptor {
  Key key;
  SortOrder order = SortOrder::forward;
  bool operator==(const SortDescriptor&) const = default;
};

// Process table keys. Texts compare by plain code-unit order.
enum class ProcessSortKey { name, pid, user, cpu, rss, startTime, ports, signature };
// Port and launch-item keys. Texts compare like a file browser: case ignored, digit runs by value.
enum class PortSortKey { localPort, process, pid, proto, localAddress, state, remote };
enum class LaunchSortKey { label, kind, scope, status, pid, program, signer };

using ProcessSortOrder = QList<SortDescriptor<ProcessSortKey>>;
using PortSortOrder = QList<SortDescriptor<PortSortKey>>;
using LaunchSortOrder = QList<SortDescriptor<LaunchSortKey>>;

// Stable sorts: rows that every descriptor finds equal keep their order.
void sortRows(QList<ProcessEntry>& rows, const ProcessSortOrder& order);
// The same order over rows held elsewhere, which are not copied to be sorted.
void sortRows(QList<const ProcessEntry*>& rows, const ProcessSortOrder& order);
void sortRows(QList<PortEntry>& rows, const PortSortOrder& order);
void sortRows(QList<LaunchItem>& rows, const LaunchSortOrder& order);

// <0, 0, >0 in the descriptor's direction.
int compareRows(const ProcessEntry& a, const ProcessEntry& b, const SortDescriptor<ProcessSortKey>& by);
