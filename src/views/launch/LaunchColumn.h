#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <optional>

#include "viewmodels/SortOrders.h"

class QFontMetricsF;
class SortableHeader;

// One column of the launch items table: its title, its width (none for the one flexible
// column) and the key it sorts on.
struct LaunchColumn {
  QString id;
  QString title;
  std::optional<int> width;
  LaunchSortKey keyPath = LaunchSortKey::label;
  SortOrder defaultOrder = SortOrder::forward;

  SortDescriptor<LaunchSortKey> comparator(SortOrder order) const { return {keyPath, order}; }

  // Label, Kind, Scope, Status, PID, Program, Signer.
  static const QList<LaunchColumn>& all();

  // Where each column's cell sits in what cells() returns.
  enum Cell { labelCell, kindCell, scopeCell, statusCell, pidCell, programCell, signerCell };

  static constexpr int kGap = 12;               // between two cells
  static constexpr int kInset = 14;             // left and right of a row; left of the header
  static constexpr int kHeaderTrailing = 36;    // right of the header
  static constexpr int kFlexibleMin = 100;
  static constexpr int kRowHeight = 32;

  // The widths (100 for the flexible one), the gaps and the header's paddings: 954, so the table
  // needs no sideways scrolling beside the detail pane on a 1366-wide screen.
  static int tableMinWidth();

  // The cells of a line `width` wide whose right padding is `trailing`, left to right.
  static QList<QRectF> cells(qreal width, qreal height, int trailing);
  // The same with the columns `widths` wide (an empty cell for a column left out), the flexible one
  // taking the rest.
  static QList<QRectF> cells(const QList<int>& widths, qreal width, qreal height, int trailing);

  // The widths for a header `width` wide: as set above where all fit; narrower, the Label gives up
  // width first, then Program and Status, and the Package, Program, PID, Kind and Scope columns
  // leave in turn, so that the header's titles, the kinds, scopes and PIDs stay whole (labels are
  // measured in `text`). 0 is a column left out.
  static QList<int> fittedWidths(int width, const SortableHeader& header, const QFontMetricsF& text);
  // The narrowest header that shows the columns that never leave.
  static int leastWidth(const SortableHeader& header, const QFontMetricsF& text);
};
