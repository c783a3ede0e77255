#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <utility>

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
    // Each row's id is worked out once per apply; the ids of the rows held are kept.
    QStringList newIds;
    newIds.reserve(rows.size());
    for (const Row& row : rows) newIds.append(row.id());
    // Most applies bring the same rows in the same order: then only rows that changed in place
    // are looked at, with no id looked up.
    const bool reshaped = newIds != m_ids;
    if (reshaped && reshape(rows, newIds)) return true;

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
    return reshaped;
  }

  // Not to be read from a view's slot while rows are being removed; rowAt is.
  const QList<Row>& rows() const { return m_rows; }
  const Row& rowAt(int row) const { return m_rows.at(held(row)); }
  // The row of an id, or -1.
  int row(const QString& id) const {
    if (m_indexStale) {
      m_index.clear();
      m_index.reserve(m_ids.size());
      for (int i = 0; i < m_ids.size(); ++i) m_index.insert(m_ids[i], i);
      m_indexStale = false;
    }
    return m_index.value(id, -1);
  }

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : int(m_rows.size()) - m_removedCount;
  }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 1; }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
  }

 private:
  // Rows came or went: removals, insertions at the end, then one reordering when the order is
  // not yet the new one (true: the rows are the new ones). False leaves the rows in the new order
  // for the caller to compare in place.
  bool reshape(const QList<Row>& rows, const QStringList& newIds) {
    QHash<QString, int> newRows;
    newRows.reserve(rows.size());
    for (int i = 0; i < rows.size(); ++i) newRows.insert(newIds[i], i);

    QList<int> gone;
    QList<bool> kept(rows.size(), false);  // by new row: it was there before
    for (int i = 0; i < m_ids.size(); ++i) {
      const auto it = newRows.constFind(m_ids[i]);
      if (it == newRows.cend())
        gone.append(i);
      else
        kept[*it] = true;
    }
    if (!gone.isEmpty()) {
      // Each run is told on its own, but the rows are moved once after the last: removing them
      // run by run would move every row after each run, thousands of times when many went.
      runsBackwards(gone, [this](int first, int last) {
        this->beginRemoveRows({}, first, last);
        m_removedRuns.prepend({first, last - first + 1});
        m_removedCount += last - first + 1;
        this->endRemoveRows();
      });
      qsizetype to = 0, nextGone = 0;
      for (qsizetype from = 0; from < m_rows.size(); ++from) {
        if (nextGone < gone.size() && gone[nextGone] == from) {
          ++nextGone;
          continue;
        }
        if (to != from) {
          m_rows[to] = std::move(m_rows[from]);
          m_ids[to] = std::move(m_ids[from]);
        }
        ++to;
      }
      m_rows.resize(to);
      m_ids.resize(to);
      m_removedRuns.clear();
      m_removedCount = 0;
      m_indexStale = true;
    }

    // The new rows are copied once, straight to the end, into room made for all of them.
    const auto added = qsizetype(std::count(kept.cbegin(), kept.cend(), false));
    if (added > 0) {
      const int first = int(m_rows.size());
      this->beginInsertRows({}, first, first + int(added) - 1);
      // The room the removed rows left is used first; more is made by moving the rows, not by
      // reserving, which copies every row.
      if (m_rows.capacity() - m_rows.size() < added) {
        QList<Row> grown;
        grown.reserve(m_rows.size() + added);
        for (Row& row : m_rows) grown.append(std::move(row));
        m_rows = std::move(grown);
      }
      m_ids.reserve(m_ids.size() + added);
      for (int i = 0; i < rows.size(); ++i) {
        if (kept[i]) continue;
        m_rows.append(rows[i]);
        m_ids.append(newIds[i]);
      }
      m_indexStale = true;
      this->endInsertRows();
    }

    if (m_ids == newIds) return false;
    Q_EMIT this->layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList from = this->persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& index : from) {
      const int row = newRows.value(m_ids[index.row()], -1);
      to.append(row < 0 ? QModelIndex() : this->createIndex(row, index.column()));
    }
    m_rows = rows;
    m_ids = newIds;
    m_indexStale = true;
    this->changePersistentIndexList(from, to);
    Q_EMIT this->layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    return true;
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

  // Where a row a view asks for is held while removals are told: past each run removed so far.
  int held(int row) const {
    for (const auto& [first, count] : m_removedRuns) {
      if (row < first) break;
      row += count;
    }
    return row;
  }

  QList<Row> m_rows;
  QStringList m_ids;  // of m_rows, in order
  // While removals are told: the runs told so far (first row as held, count), ascending.
  QList<std::pair<int, int>> m_removedRuns;
  int m_removedCount = 0;
  // By id; built when first asked for after the rows changed shape.
  mutable QHash<QString, int> m_index;
  mutable bool m_indexStale = false;
};
