#pragma once

#include <QList>
#include <QStringList>

#include "views/kit/DiffingTableModel.h"
#include "views/processes/ProcessTableItem.h"

class ProcessListViewModel;

// The rows of the process table: the store's finished, flattened items. Each apply is a diff by
// item id (removals, insertions, then one reordering with persistent indexes moved along), so the
// view's current index and selection follow their rows through every refresh.
class ProcessTableModel : public DiffingTableModel<ProcessTableItem> {
  Q_OBJECT
 public:
  enum Role { ItemIdRole = Qt::UserRole + 1, PidRole, KindRole };

  explicit ProcessTableModel(const ProcessListViewModel& store, QObject* parent = nullptr);

  // `keys`: the keys of every group with more than one member, in table order. True when rows
  // came, went or moved.
  bool apply(const QList<ProcessTableItem>& items, const QStringList& keys);

  const QList<ProcessTableItem>& items() const { return rows(); }
  const ProcessTableItem& item(int row) const { return rowAt(row); }
  const QStringList& groupKeys() const { return m_keys; }

  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  QString cellText(const ProcessTableItem& item, int column) const;
  QString toolTip(const ProcessTableItem& item, int column) const;

  const ProcessListViewModel& m_store;
  QStringList m_keys;
};
