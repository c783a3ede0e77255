/*
 * Answers the table's queries about each line and column. data() finds the item and dispatches on
 * the role; cellText() and toolTip() then branch on header or process line, a header being
 * described through its group's aggregate entry. Uptime and expansion are read from the store at
 * the time of the call, so those answers can change while the items stay equal, and the owner has
 * to repaint for them.
 */
#include "views/processes/ProcessTableModel.h"

#include <QSet>

#include "viewmodels/ProcessListViewModel.h"
#include "views/kit/PlainText.h"
#include "views/kit/SignatureBadge.h"
#include "views/processes/ProcessColumn.h"
#include "views/processes/ProcessGroupRow.h"
#include "views/processes/ProcessRow.h"

namespace {

// These values index ProcessColumn::all(), so the order here must match that list; otherwise texts
// land under the wrong titles.
enum Column { name, pid, user, cpu, memory, uptime, ports, signature };

}  // namespace

ProcessTableModel::ProcessTableModel(const ProcessListViewModel& store, QObject* parent)
    : DiffingTableModel<ProcessTableItem>(parent), m_store(store) {}

// The keys are stored before the rows change, so a slot that answers the row signals already reads
// the new groupKeys(). They are replaced even when no row moves.
bool ProcessTableModel::apply(const QList<ProcessTableItem>& items, const QStringList& keys) {
  m_keys = keys;
  return DiffingTableModel<ProcessTableItem>::apply(items);
}

// Cells have no children, so a valid parent has no columns.
int ProcessTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(ProcessColumn::all().size());
}

QString ProcessTableModel::cellText(const ProcessTableItem& item, int column) const {
  if (item.kind == ProcessTableItem::Kind::header) {
    // A header line must hold a group, as ProcessTableItem::header() ensures; an empty one would
    // be dereferenced here.
    const ProcessGroup& group = *item.group;
    const ProcessEntry& a = group.aggregate;
    switch (column) {
      case name: return group.title;
      case pid: return {};
      case user: return a.user;
      case cpu: return ProcessRow::cpuText(a);
      case memory: return ProcessRow::memoryText(a);
      case uptime: return ProcessRow::uptimeText(a, m_store.lastRefresh());
      case ports: return ProcessGroupRow::portsCell(group);
      case signature:
        // Tested first, so a mixed group never shows the aggregate's own signature as if it held
        // for every member.
        if (group.isMixedSignature) return QStringLiteral("Mixed");
        return a.signature ? SignatureBadge::shortLabel(*a.signature) : QStringLiteral("…");
    }
    return {};
  }
  const ProcessEntry& e = item.entry;
  switch (column) {
    case name: return e.name;
    case pid: return QString::number(e.pid);
    case user: return e.user;
    case cpu: return ProcessRow::cpuText(e);
    case memory: return ProcessRow::memoryText(e);
    case uptime: return ProcessRow::uptimeText(e, m_store.lastRefresh());
    case ports: return ProcessRow::portsCell(e);
    case signature: return e.signature ? SignatureBadge::shortLabel(*e.signature) : QStringLiteral("…");
  }
  return {};
}

QString ProcessTableModel::toolTip(const ProcessTableItem& item, int column) const {
  if (item.kind == ProcessTableItem::Kind::header) {
    const ProcessGroup& group = *item.group;
    switch (column) {
      case memory: return ProcessGroupRow::memoryToolTip();
      case ports: return group.aggregate.portsText();
      case signature:
        // toolTipText() takes the optional itself, while shortLabel() needs a value and is guarded
        // in cellText().
        return group.isMixedSignature ? QString() : SignatureBadge::toolTipText(group.aggregate.signature);
      default: return {};
    }
  }
  switch (column) {
    case name: return ProcessRow::nameToolTip(item.entry);
    case ports: return item.entry.portsText();
    case signature: return SignatureBadge::toolTipText(item.entry.signature);
    default: return {};
  }
}

QVariant ProcessTableModel::data(const QModelIndex& index, int role) const {
  // Only the row is checked against the current rows; the column is taken as given, and the
  // alignment role needs it to be within ProcessColumn::all().
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const ProcessTableItem& item = rowAt(index.row());
  switch (role) {
    case Qt::DisplayRole: return cellText(item, index.column());
    case Qt::ToolTipRole: {
      const QString tip = toolTip(item, index.column());
      // An empty tip becomes an invalid value, so the view has no tooltip to show.
      return tip.isEmpty() ? QVariant() : QVariant(plainToolTip(tip));
    }
    case Qt::AccessibleTextRole:
      // The row speaks as one element: its first cell carries the whole summary.
      if (index.column() != name) return cellText(item, index.column());
      if (item.kind == ProcessTableItem::Kind::header)
        return ProcessGroupRow::accessibilityLabel(*item.group, m_store.isGroupExpanded(item.group->key));
      return ProcessRow::accessibilityLabel(item.entry);
    case Qt::AccessibleDescriptionRole:
      if (item.kind == ProcessTableItem::Kind::header && index.column() == name)
        return ProcessGroupRow::accessibilityHint(m_store.isGroupExpanded(item.group->key));
      return {};
    case Qt::TextAlignmentRole:
      // The flags are passed as a plain int: a trailing column gives 2 + 128 = 130, another 1 +
      // 128 = 129.
      return int((ProcessColumn::all().at(index.column()).trailing ? Qt::AlignRight : Qt::AlignLeft) |
                 Qt::AlignVCenter);
    case ItemIdRole: return item.id();
    // A header's entry is only default-made, so its pid must not be handed out; the invalid value
    // marks a line without a process.
    case PidRole: return item.isProcess() ? QVariant(item.entry.pid) : QVariant();
    case KindRole: return int(item.kind);
    default: return {};
  }
}

QVariant ProcessTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
      section < ProcessColumn::all().size())
    return ProcessColumn::all().at(section).title;
  return {};
}
