#pragma once

#include "views/ask/ChatListRows.h"
#include "views/kit/DiffingTableModel.h"

// The rows of the chat history list, applied as a diff by row key so the selection, the scroll
// position, the focus and an open rename field survive every rebuild.
class ChatListModel : public DiffingTableModel<ChatListRow> {
 public:
  using DiffingTableModel::DiffingTableModel;

  // A list: the column may be left out.
  QModelIndex index(int row, int column = 0, const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
};
