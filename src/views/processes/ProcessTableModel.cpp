#include "views/processes/ProcessTableModel.h"

#include <QSet>

#include "viewmodels/ProcessListViewModel.h"
#include "views/kit/PlainText.h"
#include "views/kit/SignatureBadge.h"
#include "views/processes/ProcessColumn.h"
#include "views/processes/ProcessGroupRow.h"
#include "views/processes/ProcessRow.h"

namespace {

enum Column { name, pid, user, cpu, memory, uptime, ports, signature };

// Calls `f(first, last)` for each run of consecutive rows in `rows` (ascending), last run first.
template <typename F>
void runsBackwards(const QList<int>& rows, F f) {
  int end = int(rows.size()) - 1;
  while (end >= 0) {
    int start = end;
    while (start > 0 && rows[start - 1] == rows[start] - 1) --start;
    f(rows[start], rows[end]);
    end = start - 1;
  }
}

}  // namespace

ProcessTableModel::ProcessTableModel(const ProcessListViewModel& store, QObject* parent)
    : QAbstractTableModel(parent), m_store(store) {}

void ProcessTableModel::reindex() {
  m_rows.clear();
  m_rows.reserve(m_items.size());
  for (int i = 0; i < m_items.size(); ++i) m_rows.insert(m_items[i].id(), i);
}

void ProcessTableModel::apply(const QList<ProcessTableItem>& items, const QStringList& keys) {
  m_keys = keys;
  QStringList newIds;
  newIds.reserve(items.size());
  QHash<QString, int> newRows;
  newRows.reserve(items.size());
  for (int i = 0; i < items.size(); ++i) {
    newIds.append(items[i].id());
    newRows.insert(newIds.last(), i);
  }

  // 1. Rows whose id is gone.
  QList<int> gone;
  for (int i = 0; i < m_items.size(); ++i)
    if (!newRows.contains(m_items[i].id())) gone.append(i);
  if (!gone.isEmpty()) {
    runsBackwards(gone, [this](int first, int last) {
      beginRemoveRows({}, first, last);
      m_items.remove(first, last - first + 1);
      endRemoveRows();
    });
    reindex();
  }

  // 2. New ids, appended for now.
  QList<ProcessTableItem> added;
  for (int i = 0; i < items.size(); ++i)
    if (!m_rows.contains(newIds[i])) added.append(items[i]);
  if (!added.isEmpty()) {
    const int first = int(m_items.size());
    beginInsertRows({}, first, first + int(added.size()) - 1);
    m_items.append(added);
    endInsertRows();
    reindex();
  }

  // 3. The order of the new list, with persistent indexes following their ids.
  bool sameOrder = true;
  for (int i = 0; i < items.size() && sameOrder; ++i) sameOrder = m_items[i].id() == newIds[i];
  if (!sameOrder) {
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& index : from) {
      const int row = newRows.value(m_items[index.row()].id(), -1);
      to.append(row < 0 ? QModelIndex() : createIndex(row, index.column()));
    }
    m_items = items;
    reindex();
    changePersistentIndexList(from, to);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    return;
  }

  // 4. Same ids in the same order: only changed rows are repainted.
  QList<int> changed;
  for (int i = 0; i < items.size(); ++i) {
    if (!(m_items[i] == items[i])) {
      m_items[i] = items[i];
      changed.append(i);
    }
  }
  runsBackwards(changed, [this](int first, int last) {
    Q_EMIT dataChanged(index(first, 0), index(last, columnCount() - 1));
  });
}

int ProcessTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(m_items.size());
}

int ProcessTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(ProcessColumn::all().size());
}

QString ProcessTableModel::cellText(const ProcessTableItem& item, int column) const {
  if (item.kind == ProcessTableItem::Kind::header) {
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
  if (!index.isValid() || index.row() >= m_items.size()) return {};
  const ProcessTableItem& item = m_items[index.row()];
  switch (role) {
    case Qt::DisplayRole: return cellText(item, index.column());
    case Qt::ToolTipRole: {
      const QString tip = toolTip(item, index.column());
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
      return int((ProcessColumn::all().at(index.column()).trailing ? Qt::AlignRight : Qt::AlignLeft) |
                 Qt::AlignVCenter);
    case ItemIdRole: return item.id();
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

Qt::ItemFlags ProcessTableModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
