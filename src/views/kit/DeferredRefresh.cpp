#include "views/kit/DeferredRefresh.h"

#include <QTimer>
#include <QWidget>

DeferredRefresh::DeferredRefresh(QWidget* view, std::function<void()> refresh)
    : m_view(view), m_refresh(std::move(refresh)) {}

void DeferredRefresh::schedule() {
  if (m_scheduled) return;
  m_scheduled = true;
  // The view is the context: a view that is gone is not refreshed.
  QTimer::singleShot(0, m_view, [this] {
    m_scheduled = false;
    if (m_view->isVisible()) m_refresh();
  });
}
