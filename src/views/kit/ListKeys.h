#pragma once

#include <QList>
#include <QString>
#include <optional>

class QKeyEvent;

// The keyboard rules shared by the lists beside a detail pane (ports, launch items, findings):
// Up and Down step without wrap-around, Command (Control here) with Up or Down, Home and End jump
// to an end. The lists keep their selection in the store; these only say which row comes next.
namespace ListKeys {

enum class Move { none, up, down, first, last, left, right };

// What a key press asks for; `none` for every other key.
Move move(const QKeyEvent& event);

// The row a step of `offset` selects in a list of `count` rows, from the selected row
// `current` (absent when nothing is selected or the selection is not listed). Absent: keep.
std::optional<int> stepTarget(int count, std::optional<int> current, int offset);

// The position of the row with id `id` in `rows`; absent when there is no id or it is not listed.
template <typename Row>
std::optional<int> rowOf(const QList<Row>& rows, const std::optional<QString>& id) {
  if (id)
    for (int i = 0; i < rows.size(); ++i)
      if (rows[i].id() == *id) return i;
  return std::nullopt;
}

// The first or last row; absent on an empty list.
std::optional<int> jumpTarget(int count, bool toFirst);

}  // namespace ListKeys
