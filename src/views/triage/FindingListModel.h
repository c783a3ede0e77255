#pragma once

#include "models/Finding.h"
#include "views/kit/DiffingTableModel.h"

class ProcessListViewModel;

// The rows of the findings list, applied as a diff by finding id.
class FindingListModel : public DiffingTableModel<Finding> {
 public:
  static constexpr int IdRole = Qt::UserRole + 1;

  explicit FindingListModel(const ProcessListViewModel& store, QObject* parent = nullptr);

  // A list: the column may be left out.
  QModelIndex index(int row, int column = 0, const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  const ProcessListViewModel& m_store;
};
