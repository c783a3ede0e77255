/*
 * Fits columns in passes: whole columns leave until the least widths fit, the remaining ones give
 * up width, and room left over goes to the first flexible column if it is shown. need does the
 * adding up for both public functions, so they count gaps alike. Nothing is kept between calls.
 */
#include "views/kit/ColumnFit.h"

#include <algorithm>

namespace ColumnFit {

namespace {

// Indexes of the columns with a rank, lowest rank first.
QList<int> byRank(const QList<Column>& columns, int Column::*rank) {
  QList<int> order;
  for (int i = 0; i < columns.size(); ++i)
    if (columns[i].*rank >= 0) order.append(i);
  // Stable, so columns of equal rank go in column order.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return columns[a].*rank < columns[b].*rank; });
  return order;
}

int need(const QList<Column>& columns, const QList<bool>& shown, int Column::*width, int gap) {
  int sum = 0;
  int count = 0;
  for (int i = 0; i < columns.size(); ++i) {
    if (!shown[i]) continue;
    sum += columns[i].*width;
    ++count;
  }
  return sum + gap * std::max(0, count - 1);
}

}  // namespace

int leastRoom(const QList<Column>& columns, int gap) {
  QList<bool> staying;
  for (const Column& column : columns) staying.append(column.dropRank < 0);
  return need(columns, staying, &Column::least, gap);
}

QList<int> widths(const QList<Column>& columns, int room, int gap) {
  QList<bool> shown(columns.size(), true);
  for (int i : byRank(columns, &Column::dropRank)) {
    if (need(columns, shown, &Column::least, gap) <= room) break;
    shown[i] = false;
  }
  QList<int> out(columns.size(), 0);
  for (int i = 0; i < columns.size(); ++i)
    if (shown[i]) out[i] = std::max(columns[i].least, columns[i].wanted);
  // Sums wanted alone, so the loop below adds what columns starting at a larger least take beyond
  // it. With wanted 100 (least 60) and 50, gap 10 and room 130, excess is 30 and a yielding first
  // column ends at 70.
  int excess = need(columns, shown, &Column::wanted, gap) - room;
  for (int i = 0; i < columns.size(); ++i)
    if (shown[i] && columns[i].least > columns[i].wanted) excess += columns[i].least - columns[i].wanted;
  for (int i : byRank(columns, &Column::yieldRank)) {
    if (excess <= 0) break;
    if (!shown[i]) continue;
    const int give = std::min(excess, out[i] - columns[i].least);
    out[i] -= give;
    excess -= give;
  }
  if (excess < 0) {
    const auto flexible = std::find_if(columns.begin(), columns.end(), [](const Column& c) { return c.flexible; });
    const int i = int(flexible - columns.begin());
    // Excess is negative here, so subtracting it widens the column.
    if (flexible != columns.end() && shown[i]) out[i] -= excess;
  }
  return out;
}

}  // namespace ColumnFit
