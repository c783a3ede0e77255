#pragma once

#include <functional>

class QWidget;

// Coalesces the refreshes a view is asked for: `refresh` runs once on the next turn of the event
// loop however often `schedule` was called before it, and only if the view is shown then (a
// hidden view catches up when it is shown).
class DeferredRefresh {
 public:
  DeferredRefresh(QWidget* view, std::function<void()> refresh);

  void schedule();

 private:
  QWidget* m_view;
  std::function<void()> m_refresh;
  bool m_scheduled = false;
};
