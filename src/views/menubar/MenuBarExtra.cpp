/*
 * Decides whether a tray icon can be shown, keeps its picture current and opens the panel beside
 * it. sync() compares the setting with the presence of a tray host, on a timer and on every change
 * of the setting, and announces differences through hostMissingChanged and shownChanged. Store
 * changes reach updateLook(), which acts only while the icon is shown. A left click goes to
 * togglePanel(), which has the panel size itself before placePanel() computes a position; the
 * event filter repeats the placing when an open panel is resized.
 */
#include "views/menubar/MenuBarExtra.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QScopedValueRollback>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <algorithm>

#include "viewmodels/ProcessListViewModel.h"
#include "views/menubar/MenuBarPanel.h"
#include "views/menubar/TrayIconPainter.h"

namespace {

// Tray hosts come and go without a signal Qt passes on; looking again is cheap.
constexpr int kRecheckMs = 5000;

}  // namespace

MenuBarExtra::MenuBarExtra(ProcessListViewModel& store, std::function<bool()> trayAvailable, QObject* parent)
    : QObject(parent), m_store(store), m_trayAvailable(std::move(trayAvailable)) {
  // An empty function means asking Qt; passing one lets the caller decide whether a host is
  // present.
  if (!m_trayAvailable) m_trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };

  m_panel = std::make_unique<MenuBarPanel>(store);
  m_panel->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
  connect(m_panel.get(), &MenuBarPanel::openMainWindow, this, [this] {
    // The popup goes first, so it does not stay over the main window the signal asks for.
    m_panel->hide();
    Q_EMIT openMainWindow();
  });
  connect(m_panel.get(), &MenuBarPanel::quitRequested, this, &MenuBarExtra::quitRequested);
  m_panel->installEventFilter(this);

  m_menu = std::make_unique<QMenu>();
  QAction* open = m_menu->addAction(QStringLiteral("Open Quorvane"));
  connect(open, &QAction::triggered, this, &MenuBarExtra::openMainWindow);
  QAction* pause = m_menu->addAction(QStringLiteral("Pause"));
  connect(pause, &QAction::triggered, this, [this] { m_store.togglePause(); });
  QAction* refresh = m_menu->addAction(QStringLiteral("Refresh"));
  connect(refresh, &QAction::triggered, this, [this] { m_store.refresh(); });
  m_menu->addSeparator();
  QAction* settings = m_menu->addAction(QStringLiteral("Settings\u2026"));
  connect(settings, &QAction::triggered, this, &MenuBarExtra::openSettings);
  m_menu->addSeparator();
  QAction* quit = m_menu->addAction(QStringLiteral("Quit"));
  connect(quit, &QAction::triggered, this, &MenuBarExtra::quitRequested);
  // The entry is relabelled as the menu opens, so nothing has to follow the live state in between.
  connect(m_menu.get(), &QMenu::aboutToShow, this,
          [this, pause] { pause->setText(m_store.isLive() ? QStringLiteral("Pause") : QStringLiteral("Resume")); });

  m_recheck = new QTimer(this);
  m_recheck->setInterval(kRecheckMs);
  connect(m_recheck, &QTimer::timeout, this, &MenuBarExtra::sync);

  for (auto signal : {&ProcessListViewModel::findingsChanged, &ProcessListViewModel::mutedFindingsChanged,
                      &ProcessListViewModel::severityFilterChanged, &ProcessListViewModel::cpuChanged,
                      &ProcessListViewModel::memoryChanged, &ProcessListViewModel::menuBarLabelStyleChanged})
    connect(&store, signal, this, &MenuBarExtra::updateLook);
  connect(&store, &ProcessListViewModel::showMenuBarExtraChanged, this, &MenuBarExtra::sync);
  sync();
}

MenuBarExtra::~MenuBarExtra() {
  // The panel goes with this object's members: what it sends while it goes reaches no filter.
  m_panel->removeEventFilter(this);
  if (m_tray) m_tray->hide();
}

void MenuBarExtra::sync() {
  const bool wanted = m_store.showMenuBarExtra();
  // The host is asked only when the icon is wanted. Wanted without a host gives missing; unwanted
  // gives neither shown nor missing.
  const bool shown = wanted && m_trayAvailable();
  // Looking again matters only while the user wants the icon.
  if (wanted && !m_recheck->isActive()) m_recheck->start();
  if (!wanted) m_recheck->stop();
  // Handled before the early return below: at a start without a host, shown and m_shown are both
  // false, and the missing host would go unreported.
  if (const bool missing = wanted && !shown; missing != m_hostMissing) {
    m_hostMissing = missing;
    Q_EMIT hostMissingChanged(missing);
  }
  if (shown == m_shown) return;
  // Set before updateLook(), which does nothing while m_shown is false.
  m_shown = shown;
  if (shown) {
    if (!m_tray) {
      m_tray = std::make_unique<QSystemTrayIcon>();
      // The tray icon does not take ownership of the menu; m_menu keeps it.
      m_tray->setContextMenu(m_menu.get());
      connect(m_tray.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) togglePanel(m_tray->geometry(), QCursor::pos());
      });
      // A new icon has no picture yet, so its first look must be set even if it equals the default
      // m_look.
      m_hasLook = false;
    }
    // Changes were ignored while hidden, so the look is caught up before the icon appears.
    updateLook();
    m_tray->show();
  } else {
    if (m_tray) m_tray->hide();
    m_panel->hide();
  }
  Q_EMIT shownChanged(shown);
}

QString MenuBarExtra::hostMissingText() {
  return QStringLiteral("No tray host is running on this desktop, so there is no tray icon: closing the window "
                        "quits Quorvane. The icon appears when a tray host starts.");
}

void MenuBarExtra::updateLook() {
  if (!m_shown || !m_tray) return;
  const MenuBarLabelLook look = MenuBarLabelLook::of(m_store.menuBarLabel());
  if (m_hasLook && look == m_look) return;
  m_look = look;
  m_hasLook = true;
  ++m_iconUpdates;
  m_tray->setIcon(TrayIconPainter::icon(look));
  m_tray->setToolTip(look.accessibleLabel);
}

QRect MenuBarExtra::panelGeometry(const QSize& size, const QPoint& near, const QRect& screen) {
  const int gap = 8;
  int x = near.x() - size.width() / 2;
  int y = near.y() < screen.center().y() ? near.y() + gap : near.y() - gap - size.height();
  // std::clamp needs its upper bound not below the lower, which the inner max ensures for a panel
  // wider than the screen. A 300 by 400 panel near (1900, 10) on a 1920 by 1080 screen starts at
  // (1750, 18) and is moved to (1620, 18).
  x = std::clamp(x, screen.left(), std::max(screen.left(), screen.right() + 1 - size.width()));
  y = std::clamp(y, screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height()));
  return {QPoint(x, y), size};
}

QRect MenuBarExtra::panelGeometry(const QSize& wanted, const QRect& icon, const QRect& area) {
  const int gap = 4;
  // Bounding the size first keeps the clamps below valid, as no upper limit can fall under its
  // lower one.
  const QSize size = wanted.boundedTo(area.size());
  // The tray lies along the edge nearest to its icon, which may be outside the area (a panel
  // the area leaves out).
  const QPoint centre(icon.left() + icon.width() / 2, icon.top() + icon.height() / 2);
  const int toTop = centre.y() - area.top();
  const int toBottom = area.bottom() - centre.y();
  const int toLeft = centre.x() - area.left();
  const int toRight = area.right() - centre.x();
  // An icon beyond an edge has a negative distance to it, so that edge wins. With the area
  // starting at y 32 and a 24-pixel icon at (1800, 4), the top distance is 16 - 32 = -16, and the
  // panel's y is 27 + 1 + 4 = 32.
  const int nearest = std::min({toTop, toBottom, toLeft, toRight});
  int x = 0;
  int y = 0;
  if (nearest == toTop || nearest == toBottom) {
    x = centre.x() - size.width() / 2;
    y = nearest == toTop ? icon.bottom() + 1 + gap : icon.top() - gap - size.height();
  } else {
    x = nearest == toLeft ? icon.right() + 1 + gap : icon.left() - gap - size.width();
    y = icon.top();
  }
  x = std::clamp(x, area.left(), area.right() + 1 - size.width());
  y = std::clamp(y, area.top(), area.bottom() + 1 - size.height());
  return {QPoint(x, y), size};
}

void MenuBarExtra::togglePanel(const QRect& icon, const QPoint& pointer) {
  if (m_panel->isVisible()) {
    m_panel->hide();
    return;
  }
  // Kept for the event filter, which has no click to take the position from when it places the
  // panel again.
  m_icon = icon;
  m_pointer = pointer;
  // Its content's size each time: a panel that once held more findings does not keep their room.
  m_panel->prepareToShow();
  // Needs the size settled by the line above, and runs before show() so the panel does not jump.
  placePanel();
  m_panel->show();
  m_panel->raise();
  m_panel->activateWindow();
}

void MenuBarExtra::placePanel() {
  const bool besideIcon = m_icon.isValid();
  QScreen* screen = besideIcon ? QGuiApplication::screenAt(m_icon.center()) : nullptr;
  if (!screen) screen = QGuiApplication::screenAt(m_pointer);
  // Falls back from the icon's screen to the pointer's, then to the primary one; with no screen at
  // all the area is a panel-sized rectangle at the pointer.
  if (!screen) screen = QGuiApplication::primaryScreen();
  const QSize size = m_panel->size();
  const QRect area = screen ? screen->availableGeometry() : QRect(m_pointer, size);
  // setGeometry() can itself send the Resize the event filter answers; the flag stops that from
  // nesting, and is restored on leaving.
  const QScopedValueRollback placing(m_placing, true);
  m_panel->setGeometry(besideIcon ? panelGeometry(size, m_icon, area) : panelGeometry(size, m_pointer, area));
}

bool MenuBarExtra::eventFilter(QObject* watched, QEvent* event) {
  // Findings that come or go while it is open resize it: it stays wholly on screen.
  if (watched == m_panel.get() && event->type() == QEvent::Resize && m_panel->isVisible() && !m_placing)
    placePanel();
  return QObject::eventFilter(watched, event);
}
