/*
 * Holds the fixed table of sortable port columns and derives horizontal positions and the minimum
 * table width from it, so changing a width or adding a column there moves everything that is
 * computed from it.
 */
#include "views/ports/PortColumn.h"

// Built once on first use. The order matters, since left() takes an index into this list.
const QList<PortColumn>& PortColumn::all() {
  static const QList<PortColumn> columns = {
      {QStringLiteral("port"), QStringLiteral("Port"), 88, PortSortKey::localPort, SortOrder::forward},
      {QStringLiteral("process"), QStringLiteral("Process"), 160, PortSortKey::process, SortOrder::forward},
      {QStringLiteral("pid"), QStringLiteral("PID"), 60, PortSortKey::pid, SortOrder::forward},
      {QStringLiteral("proto"), QStringLiteral("Proto"), 48, PortSortKey::proto, SortOrder::forward},
      {QStringLiteral("bind"), QStringLiteral("Bind Address"), 136, PortSortKey::localAddress, SortOrder::forward},
      {QStringLiteral("state"), QStringLiteral("State"), 92, PortSortKey::state, SortOrder::forward},
      {QStringLiteral("remote"), QStringLiteral("Remote"), 156, PortSortKey::remote, SortOrder::forward},
  };
  return columns;
}

int PortColumn::tableMinWidth() {
  int sum = 0;
  for (const PortColumn& c : all()) sum += c.width + kGap;
  return sum + kTrafficMin + kLeading + kHeaderTrailing;
}

// Adds up the widths and gaps before the column: column 2 starts at 14 + (88 + 12) + (160 + 12) =
// 286. Index 7 passes all seven and gives 838, and larger indexes give the same.
int PortColumn::left(int column) {
  int x = kLeading;
  for (int i = 0; i < column && i < all().size(); ++i) x += all()[i].width + kGap;
  return x;
}

QString PortColumn::trafficTitle() { return QStringLiteral("Traffic"); }
