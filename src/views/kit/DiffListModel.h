#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// A one-column model of finished lines, each with a stable `id()`. Each apply is a diff by id
// (removals, insertions, then one reordering with persistent indexes moved along, or repaints
// of changed lines), so a view's current index and scroll follow their lines through refreshes.
template <typename Line>
class DiffListModel : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;

  void apply(const QList<Line>& lines) {
    QStringList newIds;
    newIds.reserve(lines.size());
    QHash<QString, int> newRows;
    newRows.reserve(lines.size());
    for (int i = 0; i < lines.size(); ++i) {
      newIds.append(lines[i].id());
      newRows.insert(newIds.last(), i);
    }

    QList<int> gone;
    for (int i = 0; i < m_lines.size(); ++i)
      if (!newRows.contains(m_lines[i].id())) gone.append(i);
    if (!gone.isEmpty()) {
      runsBackwards(gone, [this](int first, int last) {
        beginRemoveRows({}, first, last);
        m_lines.remove(first, last - first + 1);
        endRemoveRows();
      });
      reindex();
    }

    QList<Line> added;
    for (int i = 0; i < lines.size(); ++i)
      if (!m_rows.contains(newIds[i])) added.append(lines[i]);
    if (!added.isEmpty()) {
      const int first = int(m_lines.size());
      beginInsertRows({}, first, first + int(added.size()) - 1);
      m_lines.append(added);
      endInsertRows();
      reindex();
    }

    bool sameOrder = true;
    for (int i = 0; i < lines.size() && sameOrder; ++i) sameOrder = m_lines[i].id() == newIds[i];
    if (!sameOrder) {
      Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
      const QModelIndexList from = persistentIndexList();
      QModelIndexList to;
      to.reserve(from.size());
      for (const QModelIndex& index : from) {
        const int row = newRows.value(m_lines[index.row()].id(), -1);
        to.append(row < 0 ? QModelIndex() : createIndex(row, index.column()));
      }
      m_lines = lines;
      reindex();
      changePersistentIndexList(from, to);
      Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
      return;
    }

    QList<int> changed;
    for (int i = 0; i < lines.size(); ++i) {
      if (!(m_lines[i] == lines[i])) {
        m_lines[i] = lines[i];
        changed.append(i);
      }
    }
    runsBackwards(changed, [this](int first, int last) {
      Q_EMIT dataChanged(index(first, 0), index(last, columnCount() - 1));
    });
  }

  const QList<Line>& lines() const { return m_lines; }
  const Line& line(int row) const { return m_lines.at(row); }
  // The row of a line id, or -1.
  int row(const QString& id) const { return m_rows.value(id, -1); }

  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_lines.size()); }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 1; }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
  }

 private:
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

  void reindex() {
    m_rows.clear();
    m_rows.reserve(m_lines.size());
    for (int i = 0; i < m_lines.size(); ++i) m_rows.insert(m_lines[i].id(), i);
  }

  QList<Line> m_lines;
  QHash<QString, int> m_rows;
};
