#pragma once

#include <QColor>
#include <QWidget>

// A filled circle of one colour: severity and status dots.
class SettingsDot : public QWidget {
  Q_OBJECT
 public:
  SettingsDot(int diameter, const QColor& colour, QWidget* parent = nullptr);
  void setColour(const QColor& colour);
  QColor colour() const { return m_colour; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor m_colour;
};
