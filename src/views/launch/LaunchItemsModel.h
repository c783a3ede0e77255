#pragma once

#include "models/LaunchItem.h"
#include "views/kit/DiffingTableModel.h"

// The rows of the launch items table, one column wide (the delegate paints the cells), applied
// as a diff by the item's id.
class LaunchItemsModel : public DiffingTableModel<LaunchItem> {
  Q_OBJECT
 public:
  enum Role { ItemIdRole = Qt::UserRole + 1 };

  explicit LaunchItemsModel(QObject* parent = nullptr) : DiffingTableModel<LaunchItem>(parent) {}

  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};
