/*
 * Answers the view's and the accessibility layer's questions about a line, choosing the text by
 * the line's kind. The lines themselves come from the base class, while a group's expansion is
 * read from the store at each call.
 */
#include "views/ports/PortsTableModel.h"

#include "viewmodels/ProcessListViewModel.h"
#include "views/ports/PortGroupRow.h"
#include "views/ports/PortRow.h"

PortsTableModel::PortsTableModel(const ProcessListViewModel& store, QObject* parent)
    : DiffingTableModel<PortsTableLine>(parent), m_store(store) {}

QVariant PortsTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const PortsTableLine& l = line(index.row());
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      switch (l.kind) {
        case PortsTableLine::Kind::port: return PortRow::accessibilityLabel(l.entry);
        case PortsTableLine::Kind::header:
          // A header line always carries its group, so it is dereferenced without a test; the
          // other kinds leave it empty.
          return PortGroupRow::accessibilityLabel(*l.group, m_store.isGroupExpanded(l.group->key));
        case PortsTableLine::Kind::section: return l.text + QLatin1Char(' ') + QString::number(l.count);
        case PortsTableLine::Kind::note: return l.text;
      }
      return {};
    case Qt::AccessibleDescriptionRole:
      if (l.kind == PortsTableLine::Kind::header)
        return PortGroupRow::accessibilityHint(m_store.isGroupExpanded(l.group->key));
      return {};
    case LineIdRole: return l.id();
    case KindRole: return int(l.kind);
    default: return {};
  }
}
