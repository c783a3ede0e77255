#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <optional>

#include "viewmodels/SortOrders.h"

class QFontMetricsF;

// One column of the process table: its title, its width (none for the one flexible column),
// whether its cells are right-aligned, and the key it sorts on.
struct ProcessColumn {
  QString id;
  QString title;
  std::optional<int> width;
  bool trailing = false;
  ProcessSortKey keyPath = ProcessSortKey::name;
  SortOrder defaultOrder = SortOrder::forward;

  SortDescriptor<ProcessSortKey> comparator(SortOrder order) const { return {keyPath, order}; }

  // In display order.
  static const QList<ProcessColumn>& all();

  static constexpr int kGap = 12;        // between two cells
  static constexpr int kInset = 14;      // left and right of a row
  static constexpr int kFlexibleMin = 100;
  static constexpr int kRowHeight = 30;

  // The widths of all columns (100 for the flexible one), the gaps and the insets: 970.
  static int tableMinWidth();

  // The table's column sections abut: a fixed column's section is its width and the gap after
  // it (the first also holds the left inset); the flexible one takes the rest and the right inset.
  static int sectionWidth(int column);
  static int fixedSectionsWidth();
  // Where a cell's content lies inside its section.
  static QRectF cellRect(int column, const QRectF& section);

  // The sections for a table `width` wide: as above where all columns fit; narrower, the Name
  // column gives up width first, then the text columns, and the Package, Ports and User columns
  // leave in turn, so that titles (measured in `header`) and figures stay whole. 0 is a column left out.
  static QList<int> fittedSections(int width, const QFontMetricsF& header, const QFontMetricsF& text);
};
