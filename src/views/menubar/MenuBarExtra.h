#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <functional>
#include <memory>

#include "models/MenuBarLabel.h"

class ProcessListViewModel;
class MenuBarPanel;
class QMenu;
class QSystemTrayIcon;
class QTimer;

// The tray indicator: an icon with the label drawn into it, the panel on a left click and a menu
// of the panel's actions for hosts that only show menus. It follows "Show in tray" and never
// writes it: a tray host that goes away only hides the icon until it is back.
class MenuBarExtra : public QObject {
  Q_OBJECT
 public:
  // `trayAvailable` says whether a tray host is there now; it is asked again every few seconds.
  explicit MenuBarExtra(ProcessListViewModel& store, std::function<bool()> trayAvailable = {},
                        QObject* parent = nullptr);
  ~MenuBarExtra() override;

  // The icon is really shown: the setting is on and a tray host is there.
  bool isShown() const { return m_shown; }
  // The icon is wanted but no tray host answers: closing the window quits.
  bool isHostMissing() const { return m_hostMissing; }
  // What the window and the settings say while the host is missing.
  static QString hostMissingText();
  MenuBarLabelLook look() const { return m_look; }
  // How often the icon was set; it is set only when the drawn look changes.
  int iconUpdates() const { return m_iconUpdates; }
  MenuBarPanel* panel() const { return m_panel.get(); }
  QMenu* menu() const { return m_menu.get(); }

  // Shows the panel near a point on screen, or hides it when it is open.
  void togglePanel(const QPoint& near);
  // Where the panel goes: centred under (or over, in the lower half) the point, kept on screen.
  static QRect panelGeometry(const QSize& size, const QPoint& near, const QRect& screen);

 Q_SIGNALS:
  void shownChanged(bool shown);
  void hostMissingChanged(bool missing);
  void openMainWindow();
  void openSettings();
  void quitRequested();

 private:
  void sync();
  void updateLook();

  ProcessListViewModel& m_store;
  std::function<bool()> m_trayAvailable;
  std::unique_ptr<QSystemTrayIcon> m_tray;
  std::unique_ptr<QMenu> m_menu;
  std::unique_ptr<MenuBarPanel> m_panel;
  QTimer* m_recheck = nullptr;
  MenuBarLabelLook m_look;
  bool m_hasLook = false;
  bool m_shown = false;
  bool m_hostMissing = false;
  int m_iconUpdates = 0;
};
