#include "views/ask/ChatListModel.h"

QModelIndex ChatListModel::index(int row, int column, const QModelIndex& parent) const {
  return DiffingTableModel::index(row, column, parent);
}

QVariant ChatListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const ChatListRow& row = rowAt(index.row());
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
    return row.kind == ChatListRow::Kind::header || row.kind == ChatListRow::Kind::noMatch ? row.text
                                                                                          : row.card.title;
  return {};
}

Qt::ItemFlags ChatListModel::flags(const QModelIndex& index) const {
  if (!index.isValid() || index.row() >= rowCount()) return Qt::NoItemFlags;
  const ChatListRow::Kind kind = rowAt(index.row()).kind;
  return kind == ChatListRow::Kind::chat || kind == ChatListRow::Kind::draft ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}
