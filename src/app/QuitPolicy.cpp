/*
 * Keeps Qt's quit-on-last-window-closed setting the opposite of the tray icon's shown state, and
 * asks for the main window when the icon disappears with no window open.
 */
#include "app/QuitPolicy.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>

#include "views/menubar/MenuBarExtra.h"

namespace {

// A window whose closing could end the application: the ones Qt counts for the last-window rule.
bool keepsApplicationReachable(const QWidget* window) {
  const Qt::WindowType type = window->windowType();
  return window->isVisible() && (type == Qt::Window || type == Qt::Dialog) && window->testAttribute(Qt::WA_QuitOnClose);
}

}  // namespace

QuitPolicy::QuitPolicy(MenuBarExtra& tray, QObject* parent) : QObject(parent), m_tray(tray) {
  connect(&m_tray, &MenuBarExtra::shownChanged, this, &QuitPolicy::follow);
  // The signal only reports later changes, so the starting state is applied here.
  QGuiApplication::setQuitOnLastWindowClosed(quitsWhenLastWindowCloses());
}

bool QuitPolicy::quitsWhenLastWindowCloses() const { return !m_tray.isShown(); }

void QuitPolicy::follow() {
  QGuiApplication::setQuitOnLastWindowClosed(quitsWhenLastWindowCloses());
  if (m_tray.isShown()) return;
  const QWidgetList windows = QApplication::topLevelWidgets();
  // Hidden windows do not count, and an empty list also passes the test, so both cases bring the
  // main window back.
  if (std::none_of(windows.cbegin(), windows.cend(), keepsApplicationReachable)) Q_EMIT reopenMainWindow();
}
