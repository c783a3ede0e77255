#pragma once

#include <functional>

#include "views/kit/RoundedBox.h"

class QHBoxLayout;

// One row of an answer's table or widget on its stripe colour. A live row is a click target as a
// whole, gaps included; a row that is no longer live is dimmed and ignores clicks.
class AskRow : public RoundedBox {
  Q_OBJECT
 public:
  AskRow(const QColor& fill, const QMargins& padding, QWidget* parent = nullptr);

  QHBoxLayout* cells() const { return m_layout; }

  // A click runs `action`; none makes the row dimmed and inert. `help` is the hover text.
  void setAction(std::function<void()> action, const QString& help);
  void setLive(bool live);
  bool isLive() const { return bool(m_action); }

 Q_SIGNALS:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QHBoxLayout* m_layout;
  std::function<void()> m_action;
  bool m_pressed = false;
  bool m_dimmed = false;
};
