#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// A table model over finished rows that a view hands in whole. Each apply is a diff by stable
// id (removals, insertions, then one reordering with persistent indexes moved along; changed
// rows only repaint), so the view's current index, scroll position and focus survive every
// refresh. `Row` needs `QString id() const` and `operator==`. One column unless overridden.
template <typename Row>
class DiffingTableModel : public QAbstractTableModel {
 public:
  explicit DiffingTableModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

  // True when rows came, went or moved; false when at most some rows changed in place.
  bool apply(const QList<Row>& rows) {
    QStringList newIds;
    newIds.reserve(rows.size());
    QHash<QString, int> newRows;
    newRows.reserve(rows.size());
    for (int i = 0; i < rows.size(); ++i) {
      newIds.append(rows[i].id());
      newRows.insert(newIds.last(), i);
    }

    QList<int> gone;
    for (int i = 0; i < m_rows.size(); ++i)
      if (!newRows.contains(m_rows[i].id())) gone.append(i);
    if (!gone.isEmpty()) {
      runsBackwards(gone, [this](int first, int last) {
        this->beginRemoveRows({}, first, last);
        m_rows.remove(first, last - first + 1);
        this->endRemoveRows();
      });
      reindex();
    }

    QList<Row> added;
    for (int i = 0; i < rows.size(); ++i)
      if (!m_index.contains(newIds[i])) added.append(rows[i]);
    if (!added.isEmpty()) {
      const int first = int(m_rows.size());
      this->beginInsertRows({}, first, first + int(added.size()) - 1);
      m_rows.append(added);
      this->endInsertRows();
      reindex();
    }

    bool sameOrder = true;
    for (int i = 0; i < rows.size() && sameOrder; ++i) sameOrder = m_rows[i].id() == newIds[i];
    if (!sameOrder) {
      Q_EMIT this->layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
      const QModelIndexList from = this->persistentIndexList();
      QModelIndexList to;
      to.reserve(from.size());
      for (const QModelIndex& index : from) {
        const int row = newRows.value(m_rows[index.row()].id(), -1);
        to.append(row < 0 ? QModelIndex() : this->createIndex(row, index.column()));
      }
      m_rows = rows;
      reindex();
      this->changePersistentIndexList(from, to);
      Q_EMIT this->layoutChanged({}, QAbstractItemModel::VerticalSortHint);
      return true;
    }

    QList<int> changed;
    for (int i = 0; i < rows.size(); ++i) {
      if (!(m_rows[i] == rows[i])) {
        m_rows[i] = rows[i];
        changed.append(i);
      }
    }
    runsBackwards(changed, [this](int first, int last) {
      Q_EMIT this->dataChanged(this->index(first, 0), this->index(last, this->columnCount() - 1));
    });
    return !gone.isEmpty() || !added.isEmpty();
  }

  const QList<Row>& rows() const { return m_rows; }
  const Row& rowAt(int row) const { return m_rows.at(row); }
  // The row of an id, or -1.
  int row(const QString& id) const { return m_index.value(id, -1); }

  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 1; }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
  }

 private:
  void reindex() {
    m_index.clear();
    m_index.reserve(m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i) m_index.insert(m_rows[i].id(), i);
  }

  // Calls `f(first, last)` for each run of consecutive rows in `rows` (ascending), last run first.
  template <typename F>
  static void runsBackwards(const QList<int>& rows, F f) {
    int end = int(rows.size()) - 1;
    while (end >= 0) {
      int start = end;
      while (start > 0 && rows[start - 1] == rows[start] - 1) --start;
      f(rows[start], rows[end]);
      end = start - 1;
    }
  }

  QList<Row> m_rows;
  QHash<QString, int> m_index;
};
