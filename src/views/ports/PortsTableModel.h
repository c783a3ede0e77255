#pragma once

#include "views/kit/DiffListModel.h"
#include "views/ports/PortsTableItem.h"

class ProcessListViewModel;

// The lines of the ports table, applied as a diff by line id.
class PortsTableModel : public DiffListModel<PortsTableLine> {
 public:
  enum Role { LineIdRole = Qt::UserRole + 1, KindRole };

  explicit PortsTableModel(const ProcessListViewModel& store, QObject* parent = nullptr);

  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  const ProcessListViewModel& m_store;
};
