#pragma once

#include <QWidget>
#include <functional>

#include "views/settings/SettingsAccessible.h"

class QAbstractButton;

// A value box with up and down arrows. A step moves the value by `step` and clamps it into the
// range; a value off the step grid stays off it until it meets a bound. The arrows are never
// disabled at the bounds.
class SettingsStepper : public QWidget, public SettingsAccessibleControl {
  Q_OBJECT
 public:
  using Format = std::function<QString(double)>;

  SettingsStepper(double minimum, double maximum, double step, Format format, QWidget* parent = nullptr);

  double value() const { return m_value; }
  // Shows a value; emits nothing.
  void setValue(double value);
  QString caption() const;

  // Moves the value by `delta`, clamped into the range, and emits valueEdited.
  void adjust(double delta);
  static double clamped(double value, double minimum, double maximum);

  QAbstractButton* upArrow() const { return m_up; }
  QAbstractButton* downArrow() const { return m_down; }

  QString accessibleValue() const override { return caption(); }
  QAccessible::Role accessibleRole() const override { return QAccessible::SpinBox; }
  QStringList accessibleActionNames() const override;
  void doAccessibleAction(const QString& name) override;

 Q_SIGNALS:
  void valueEdited(double value);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double m_minimum;
  double m_maximum;
  double m_step;
  Format m_format;
  double m_value;
  QAbstractButton* m_up;
  QAbstractButton* m_down;
};
