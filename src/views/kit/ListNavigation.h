#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QKeyEvent;

// The keyboard rules shared by the lists of the detail views: Up and Down step one selectable
// row without wrapping around; with no selection, or one that is not listed, Up takes the last
// row and Down the first; Ctrl-Up, Ctrl-Down, Home and End take the first or last row.
namespace ListNavigation {

enum class Move { none, up, down, first, last, left, right };

// What a key press asks for; `none` for every other key.
Move move(const QKeyEvent* event);

// The identity that a step of `delta` (-1 or +1) selects, or none when the selection stays.
std::optional<QString> step(const QStringList& ids, const std::optional<QString>& selection, int delta);

// The first or last identity; none for an empty list.
std::optional<QString> jump(const QStringList& ids, bool toFirst);

}  // namespace ListNavigation
