#pragma once

#include <QWidget>

class MenuBarExtra;
class NoticeLine;

// The window's line saying that no tray host answers, so closing the window quits. It shows the
// first time the host is found missing in a run, until dismissed or until a host appears; it
// does not come back after that.
class TrayHostNotice : public QWidget {
  Q_OBJECT
 public:
  explicit TrayHostNotice(MenuBarExtra& tray, QWidget* parent = nullptr);

  bool isShowing() const { return m_line != nullptr; }
  NoticeLine* line() const { return m_line; }

 private:
  void follow(bool missing);
  void close();

  NoticeLine* m_line = nullptr;
  bool m_shownOnce = false;
};
