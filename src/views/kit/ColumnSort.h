#pragma once

#include <QList>

#include "viewmodels/SortOrders.h"

// The sort rules of the tables' column titles: a table is sorted by a column when the column's key
// comes first in its order; a click on a title sorts by that column alone, in the column's own
// direction, or the other way round when the table is already sorted by it.
namespace ColumnSort {

template <typename Key>
bool isSorted(const QList<SortDescriptor<Key>>& order, Key key) {
  return !order.isEmpty() && order.first().key == key;
}

template <typename Key>
bool ascending(const QList<SortDescriptor<Key>>& order) {
  return !order.isEmpty() && order.first().order == SortOrder::forward;
}

// The order after a click on `column`'s title.
template <typename Key, typename Column>
QList<SortDescriptor<Key>> toggled(const QList<SortDescriptor<Key>>& order, const Column& column) {
  SortOrder direction = column.defaultOrder;
  if (isSorted(order, column.keyPath)) direction = ascending(order) ? SortOrder::reverse : SortOrder::forward;
  return {column.comparator(direction)};
}

}  // namespace ColumnSort
