#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

// A list model of finished rows that the store hands over, applied as a diff by each row's stable
// id: removals, insertions, then one reordering with persistent indexes moved along, else only
// the changed rows. So a view's current index, selection and scroll position follow their rows
// through every refresh. `data` answers the roles other than the id role.
template <typename Row>
class RowListModel : public QAbstractListModel {
 public:
  static constexpr int IdRole = Qt::UserRole + 1;

  using IdOf = std::function<QString(const Row&)>;
  using DataOf = std::function<QVariant(const Row&, int row, int role)>;

  RowListModel(IdOf idOf, DataOf dataOf, QObject* parent = nullptr)
      : QAbstractListModel(parent), m_idOf(std::move(idOf)), m_dataOf(std::move(dataOf)) {}

  const QList<Row>& rows() const { return m_rows; }
  const Row& row(int index) const { return m_rows.at(index); }
  // The position of an id, or -1.
  int indexOf(const QString& id) const { return m_index.value(id, -1); }

  void apply(const QList<Row>& rows) {
    QStringList newIds;
    newIds.reserve(rows.size());
    QHash<QString, int> newIndex;
    newIndex.reserve(rows.size());
    for (int i = 0; i < rows.size(); ++i) {
      newIds.append(m_idOf(rows[i]));
      newIndex.insert(newIds.last(), i);
    }

    // 1. Rows whose id is gone, last run first.
    QList<int> gone;
    for (int i = 0; i < m_rows.size(); ++i)
      if (!newIndex.contains(m_ids[i])) gone.append(i);
    for (int end = int(gone.size()) - 1; end >= 0;) {
      int start = end;
      while (start > 0 && gone[start - 1] == gone[start] - 1) --start;
      beginRemoveRows({}, gone[start], gone[end]);
      m_rows.remove(gone[start], gone[end] - gone[start] + 1);
      m_ids.remove(gone[start], gone[end] - gone[start] + 1);
      endRemoveRows();
      end = start - 1;
    }
    reindex();

    // 2. New ids, appended for now.
    QList<int> added;
    for (int i = 0; i < rows.size(); ++i)
      if (!m_index.contains(newIds[i])) added.append(i);
    if (!added.isEmpty()) {
      const int first = int(m_rows.size());
      beginInsertRows({}, first, first + int(added.size()) - 1);
      for (int i : added) {
        m_rows.append(rows[i]);
        m_ids.append(newIds[i]);
      }
      endInsertRows();
      reindex();
    }

    // 3. The new order, with persistent indexes following their ids.
    if (m_ids != newIds) {
      Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
      const QModelIndexList from = persistentIndexList();
      QModelIndexList to;
      to.reserve(from.size());
      for (const QModelIndex& index : from) {
        const int at = newIndex.value(m_ids[index.row()], -1);
        to.append(at < 0 ? QModelIndex() : createIndex(at, index.column()));
      }
      m_rows = rows;
      m_ids = newIds;
      m_index = newIndex;
      changePersistentIndexList(from, to);
      Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
      return;
    }

    // 4. Same ids in the same order: only changed rows are announced.
    for (int i = 0; i < rows.size(); ++i) {
      if (m_rows[i] == rows[i]) continue;
      m_rows[i] = rows[i];
      Q_EMIT dataChanged(index(i), index(i));
    }
  }

  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= m_rows.size()) return {};
    if (role == IdRole) return m_ids[index.row()];
    return m_dataOf ? m_dataOf(m_rows[index.row()], index.row(), role) : QVariant();
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
  }

 private:
  void reindex() {
    m_index.clear();
    m_index.reserve(m_ids.size());
    for (int i = 0; i < m_ids.size(); ++i) m_index.insert(m_ids[i], i);
  }

  IdOf m_idOf;
  DataOf m_dataOf;
  QList<Row> m_rows;
  QStringList m_ids;
  QHash<QString, int> m_index;
};
