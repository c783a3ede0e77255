/*
 * Gives the findings list an id and a worded description for each row; the base class holds the
 * rows.
 */
#include "views/triage/FindingListModel.h"

#include "viewmodels/ProcessListViewModel.h"
#include "views/triage/FindingRow.h"

FindingListModel::FindingListModel(const ProcessListViewModel& store, QObject* parent)
    : DiffingTableModel<Finding>(parent), m_store(store) {}

QModelIndex FindingListModel::index(int row, int column, const QModelIndex& parent) const {
  return DiffingTableModel<Finding>::index(row, column, parent);
}

QVariant FindingListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const Finding& finding = rowAt(index.row());
  if (role == IdRole) return finding.id();
  // Both roles give the same sentence. Its "New" part is judged against the store's last refresh
  // at the time of the call.
  if (role == Qt::AccessibleTextRole || role == Qt::DisplayRole)
    return FindingRow::accessibilityLabel(finding, m_store.lastRefresh());
  return {};
}
