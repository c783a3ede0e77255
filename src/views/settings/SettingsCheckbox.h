#pragma once

#include <QWidget>

class QPainter;

// A 14 × 14 check mark drawn from a state; the caller makes it act. It has no disabled look.
class SettingsCheckbox : public QWidget {
  Q_OBJECT
 public:
  explicit SettingsCheckbox(bool on = false, QWidget* parent = nullptr);

  bool isOn() const { return m_on; }
  void setOn(bool on);
  // Draws the glyph into a 14 × 14 box, for controls that paint it themselves.
  static void paint(QPainter& painter, const QRectF& box, bool on);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool m_on;
};
