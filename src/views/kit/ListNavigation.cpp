/*
 * Maps key presses to moves and finds the identity a move lands on, working on a list of ids and
 * holding no state.
 */
#include "views/kit/ListNavigation.h"

#include <QKeyEvent>

ListNavigation::Move ListNavigation::move(const QKeyEvent* event) {
  // Ctrl stands in for Command; other modifiers may be held as well.
  const bool command = event->modifiers().testFlag(Qt::ControlModifier);
  switch (event->key()) {
    case Qt::Key_Up: return command ? Move::first : Move::up;
    case Qt::Key_Down: return command ? Move::last : Move::down;
    case Qt::Key_Left: return Move::left;
    case Qt::Key_Right: return Move::right;
    case Qt::Key_Home: return Move::first;
    case Qt::Key_End: return Move::last;
    default: return Move::none;
  }
}

std::optional<QString> ListNavigation::step(const QStringList& ids, const std::optional<QString>& selection,
                                            int delta) {
  if (ids.isEmpty()) return std::nullopt;
  // An absent selection and an unlisted one both become -1, so the next line handles them
  // together. If an id occurs twice, the first occurrence counts.
  const qsizetype at = selection ? ids.indexOf(*selection) : -1;
  if (at < 0) return delta > 0 ? ids.first() : ids.last();
  const qsizetype target = at + delta;
  // From the last of 3 ids, a delta of 1 gives 3, so nothing is returned instead of wrapping to
  // the first.
  if (target < 0 || target >= ids.size()) return std::nullopt;
  return ids.at(target);
}

std::optional<QString> ListNavigation::jump(const QStringList& ids, bool toFirst) {
  if (ids.isEmpty()) return std::nullopt;
  return toFirst ? ids.first() : ids.last();
}
