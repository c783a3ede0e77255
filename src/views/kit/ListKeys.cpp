/*
 * Turns key presses into moves and moves into row numbers, keeping no state, so the caller applies
 * the result.
 */
#include "views/kit/ListKeys.h"

#include <QKeyEvent>

ListKeys::Move ListKeys::move(const QKeyEvent& event) {
  // Command is Control on this platform; other modifiers may be held too.
  const bool command = event.modifiers().testFlag(Qt::ControlModifier);
  switch (event.key()) {
    case Qt::Key_Up: return command ? Move::first : Move::up;
    case Qt::Key_Down: return command ? Move::last : Move::down;
    case Qt::Key_Home: return Move::first;
    case Qt::Key_End: return Move::last;
    case Qt::Key_Left: return Move::left;
    case Qt::Key_Right: return Move::right;
    default: return Move::none;
  }
}

std::optional<int> ListKeys::stepTarget(int count, std::optional<int> current, int offset) {
  if (count <= 0) return std::nullopt;
  // Without a usable current row the step enters from the far end: in 5 rows, offset 1 gives row 0
  // and offset -1 gives row 4.
  if (!current || *current < 0 || *current >= count) return offset < 1 ? count - 1 : 0;
  const int target = *current + offset;
  // From row 4 of 5, offset 1 gives 5, which is out of range, so the selection stays.
  if (target < 0 || target >= count) return std::nullopt;
  return target;
}

std::optional<int> ListKeys::jumpTarget(int count, bool toFirst) {
  if (count <= 0) return std::nullopt;
  return toFirst ? 0 : count - 1;
}
