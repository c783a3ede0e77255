#pragma once

#include <QList>

// How a row of columns shares a narrow width, as the desktops' list views do: each column has the
// width it wants and the least its title and figures need. Short of room, columns give up width in
// their yield order down to that least (their text elides); still short, columns leave whole in
// their drop order. No title or figure is cut within itself and nothing scrolls sideways.
namespace ColumnFit {

struct Column {
  int wanted = 0;
  int least = 0;
  int yieldRank = -1;  // lower gives up width first; -1 keeps its width
  int dropRank = -1;   // lower leaves first; -1 always stays
  bool flexible = false;  // takes the room left over
};

// The widths of the columns in `room`, the gaps between shown columns included; 0 is a column left out.
QList<int> widths(const QList<Column>& columns, int room, int gap);

// The least room that shows the columns that always stay, with the gaps between them.
int leastRoom(const QList<Column>& columns, int gap);

}  // namespace ColumnFit
