#pragma once

#include "views/kit/DiffingTableModel.h"
#include "views/ports/PortsTableItem.h"

class ProcessListViewModel;

// The lines of the ports table, applied as a diff by line id.
class PortsTableModel : public DiffingTableModel<PortsTableLine> {
 public:
  enum Role { LineIdRole = Qt::UserRole + 1, KindRole };

  explicit PortsTableModel(const ProcessListViewModel& store, QObject* parent = nullptr);

  const QList<PortsTableLine>& lines() const { return rows(); }
  const PortsTableLine& line(int row) const { return rowAt(row); }

  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  const ProcessListViewModel& m_store;
};
