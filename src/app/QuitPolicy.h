#pragma once

#include <QObject>

class MenuBarExtra;

// Closing the last window quits unless the tray icon is really shown, so the application is
// never left running with no way to reach it. When the icon goes away while no window is
// open, the main window comes back.
class QuitPolicy : public QObject {
  Q_OBJECT
 public:
  explicit QuitPolicy(MenuBarExtra& tray, QObject* parent = nullptr);

  bool quitsWhenLastWindowCloses() const;

 Q_SIGNALS:
  void reopenMainWindow();

 private:
  void follow();

  MenuBarExtra& m_tray;
};
