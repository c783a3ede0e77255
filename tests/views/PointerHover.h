#pragma once

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QCursor>
#include <gtest/gtest.h>

#include "support/TestSupport.h"

// Puts the real pointer over a list's rows, or away from the window, and waits until the rows
// know it: what a list holds still under the pointer follows these events. A move within the
// rows is delivered before `hover` returns: a hold counts it as aiming.
namespace pointerhover {

inline void hover(QAbstractItemView* view, const QPoint& point) {
  QCursor::setPos(view->viewport()->mapToGlobal(point));
  QCoreApplication::processEvents();
  ASSERT_TRUE(testsupport::waitUntil([&] { return view->viewport()->underMouse(); }));
}

inline void leave(QAbstractItemView* view) {
  QCursor::setPos(view->window()->mapToGlobal(QPoint(-50, -50)));
  ASSERT_TRUE(testsupport::waitUntil([&] { return !view->viewport()->underMouse(); }));
}

}  // namespace pointerhover
