#pragma once

#include <QFont>
#include <QStyledItemDelegate>

#include "views/kit/CellText.h"

class LaunchItemsModel;
class ProcessListViewModel;

// Paints one launch job per line across the table's seven columns, with the stripe, the
// selection fill and bar read from the store at paint time.
class LaunchItemRowDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  LaunchItemRowDelegate(const ProcessListViewModel& store, const LaunchItemsModel& model, QObject* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // The columns' widths the table fitted to its width (0 for a column left out).
  void setColumnWidths(const QList<int>& widths) { m_widths = widths; }
  const QList<int>& columnWidths() const { return m_widths; }

 private:
  const ProcessListViewModel& m_store;
  const LaunchItemsModel& m_model;
  QFont m_label;
  QFont m_small;
  QFont m_mono;
  QFont m_body;
  QFont m_badge;
  mutable CellText m_cells;
  QList<int> m_widths;
};
