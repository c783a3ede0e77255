#pragma once

#include <QFont>
#include <QList>
#include <QRectF>
#include <QStyledItemDelegate>

#include "views/kit/CellText.h"

class ProcessListViewModel;
class ProcessTableModel;
struct ProcessTableItem;

// Paints the cells of process lines and group header lines on the column grid, with the stripe,
// the selection fill and bar read from the store at paint time. Fixed 30 px lines; nothing is
// measured or computed here beyond eliding the texts of the visible cells.
class ProcessRowDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  ProcessRowDelegate(const ProcessListViewModel& store, const ProcessTableModel& model, QObject* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // Every cell of one line, each in its column's section (an empty section is a hidden column):
  // the same pixels as a paint per cell, with the line's item and selection looked up once.
  // `base` fills the sections of a line with neither stripe nor selection.
  void paintRow(QPainter& painter, int row, const QList<QRectF>& sections, const QColor& base) const;

  // Whether a cell painted for `before` shows the same pixels for `after` on the same line. Only the
  // fields the cell is painted from are compared; a selected line or a group header compares whole.
  bool looksTheSame(const ProcessTableItem& before, const ProcessTableItem& after, int column) const;

  // Grouped, every row leaves the room of a group's chevron, so single rows line up with the
  // headers' icons; a member sits one such step further in.
  static constexpr int kChevronRoom = 14 + 8;
  static constexpr int kChildIndent = 2 * kChevronRoom;

 private:
  void paintCell(QPainter& p, const QRectF& section, const ProcessTableItem& item, int row, int column,
                 bool isSelected, const QColor& base = {}) const;

  const ProcessListViewModel& m_store;
  const ProcessTableModel& m_model;
  QFont m_name;
  QFont m_title;
  QFont m_text;
  QFont m_mono;
  QFont m_small;
  mutable CellText m_cells;
};
