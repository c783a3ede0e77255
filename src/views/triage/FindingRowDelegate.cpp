/*
 * Serves the findings list one row at a time: a paint or tooltip request looks the finding up by
 * row number in the model and adds the store's selection and last refresh, so the delegate keeps
 * no state of its own. Both requests hand FindingRow the same row rectangle and refresh time.
 */
#include "views/triage/FindingRowDelegate.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>

#include "viewmodels/ProcessListViewModel.h"
#include "views/kit/PlainText.h"
#include "views/triage/FindingRow.h"

FindingRowDelegate::FindingRowDelegate(const ProcessListViewModel& store, const FindingListModel& model,
                                       QObject* parent)
    : QStyledItemDelegate(parent), m_store(store), m_model(model) {}

QSize FindingRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
  return {1, FindingRow::kHeight};
}

void FindingRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // rowAt takes a bare row number, so an index past the model's end has to stop here.
  if (!index.isValid() || index.row() >= m_model.rowCount()) return;
  const Finding& finding = m_model.rowAt(index.row());
  const bool isSelected = m_store.findingSelection() == finding.id();
  FindingRow::paint(*painter, QRectF(option.rect), finding, isSelected, index.row() % 2 == 1, m_store.lastRefresh());
}

bool FindingRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) {
  if (!event || event->type() != QEvent::ToolTip || !index.isValid() || index.row() >= m_model.rowCount())
    return QStyledItemDelegate::helpEvent(event, view, option, index);
  const FindingRow::Layout parts =
      FindingRow::layout(QRectF(option.rect), m_model.rowAt(index.row()), m_store.lastRefresh());
  // The event position and option.rect are both in viewport coordinates, so they compare directly.
  // A finding without an age shows no tip.
  if (parts.age && parts.age->contains(event->pos())) {
    QToolTip::showText(event->globalPos(), plainToolTip(FindingRow::ageHelp()), view);
  } else {
    QToolTip::hideText();
  }
  // Handled in both cases, so the base class does not look for a tooltip of its own.
  return true;
}
