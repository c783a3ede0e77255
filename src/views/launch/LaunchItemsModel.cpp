/*
 * Answers the view's role queries for a row with the item's label, its spoken sentence or its id,
 * and with an invalid variant otherwise.
 */
#include "views/launch/LaunchItemsModel.h"

#include "views/launch/LaunchItemRow.h"

QVariant LaunchItemsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const LaunchItem& item = rowAt(index.row());
  switch (role) {
    case Qt::DisplayRole: return item.label;
    // The row speaks as one element.
    case Qt::AccessibleTextRole: return LaunchItemRow::accessibilityLabel(item);
    case ItemIdRole: return item.id();
    default: return {};
  }
}
