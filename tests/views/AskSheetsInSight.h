#pragma once

#include <QList>
#include <QRect>
#include <QWidget>
#include <utility>

#include "views/ask/AskProseText.h"

// Where the text views of a long answer stand against the viewport of the scroll area it is in.
namespace sheetsinsight {

inline QRect placeIn(const QWidget* viewport, const QWidget* view) {
  return {view->mapTo(viewport, QPoint(0, 0)), view->size()};
}

// Every view (a text view or a run of small blocks) laid out when within a viewport's height of the viewport, and parked otherwise.
template <typename View>
bool laidOutNear(const QWidget* viewport, const QList<View*>& sheets) {
  const QRect near = viewport->rect().adjusted(0, -viewport->height(), 0, viewport->height());
  for (const View* sheet : sheets)
    if (sheet->isParked() == placeIn(viewport, sheet).intersects(near)) return false;
  return true;
}

// The first of `views` (top to bottom) in sight, or below it, and its top in the viewport.
template <typename View>
std::pair<View*, int> firstInSight(const QWidget* viewport, const QList<View*>& views) {
  for (View* view : views)
    if (const QRect place = placeIn(viewport, view); place.bottom() >= 0) return {view, place.top()};
  return {nullptr, 0};
}

}  // namespace sheetsinsight
