#pragma once

#include <QList>
#include <QString>

#include "viewmodels/SortOrders.h"

// One sortable column of the ports table: its title, fixed width and sort key. The Traffic
// column follows the seven and takes the width that is left.
struct PortColumn {
  QString id;
  QString title;
  int width = 0;
  PortSortKey keyPath = PortSortKey::localPort;
  SortOrder defaultOrder = SortOrder::forward;

  SortDescriptor<PortSortKey> comparator(SortOrder order) const { return {keyPath, order}; }

  // Port, Process, PID, Proto, Bind Address, State, Remote.
  static const QList<PortColumn>& all();

  static constexpr int kGap = 12;
  static constexpr int kLeading = 14;
  static constexpr int kRowTrailing = 14;
  static constexpr int kHeaderTrailing = 36;
  static constexpr int kTrafficMin = 80;
  static constexpr int kRowHeight = 32;
  static constexpr int kSectionHeight = 26;
  static constexpr int kHeaderHeight = 30;
  // Grouped, every line leaves the room of a group's chevron, so single lines line up with the
  // headers' icons; a member sits one such step further in.
  static constexpr int kChevronRoom = 14 + 8;
  static constexpr int kChildIndent = 2 * kChevronRoom;

  // The seven widths, the Traffic column's 80, seven gaps and the header's paddings: 954, so the
  // table and its scroll bar need no sideways scrolling beside the detail pane on a 1366-wide screen.
  static int tableMinWidth();
  // Where column `i` (7 for Traffic) starts in a row, from the row's left edge.
  static int left(int column);
  static QString trafficTitle();
};
