#pragma once

#include <QStyledItemDelegate>

#include "views/triage/FindingListModel.h"

class ProcessListViewModel;

// Paints the findings list's rows (FindingRow) with the selection read from the store at paint
// time, and shows the age's help text over the age.
class FindingRowDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  FindingRowDelegate(const ProcessListViewModel& store, const FindingListModel& model, QObject* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;

 private:
  const ProcessListViewModel& m_store;
  const FindingListModel& m_model;
};
