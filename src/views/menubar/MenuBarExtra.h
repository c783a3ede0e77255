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

  // Shows the panel beside the tray icon at `icon` (on screen), or near `pointer` where the host
  // does not say where its icon is (an invalid `icon`); hides it when it is open.
  void togglePanel(const QRect& icon, const QPoint& pointer);
  void togglePanel(const QPoint& near) { togglePanel(QRect(), near); }
  // Where the panel goes near a point: centred under (or over, in the lower half) it, kept on
  // screen.
  static QRect panelGeometry(const QSize& size, const QPoint& near, const QRect& screen);
  // Where the panel goes beside the tray icon `icon`: off the edge of `area` nearest to the icon
  // (where its tray is), and wholly inside `area`.
  static QRect panelGeometry(const QSize& size, const QRect& icon, const QRect& area);

 Q_SIGNALS:
  void shownChanged(bool shown);
  void hostMissingChanged(bool missing);
  void openMainWindow();
  void openSettings();
  void quitRequested();

 private:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void sync();
  void updateLook();
  void placePanel();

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
  // Where the open panel was asked for: it is placed there again when its content resizes it.
  QRect m_icon;
  QPoint m_pointer;
  bool m_placing = false;
};
