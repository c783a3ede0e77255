#pragma once

#include <QString>
#include <QStringList>
#include <QAccessible>

// A settings control that shows itself to assistive technology as one element with a value and
// actions of its own (the switch's "On"/"Off", the stepper's caption and its increment and
// decrement). The widget derives from this as well as from its Qt class.
class SettingsAccessibleControl {
 public:
  virtual ~SettingsAccessibleControl() = default;
  virtual QString accessibleValue() const = 0;
  virtual QAccessible::Role accessibleRole() const { return QAccessible::Button; }
  virtual QStringList accessibleActionNames() const = 0;
  virtual void doAccessibleAction(const QString& name) = 0;
  virtual bool accessibleSelected() const { return false; }

  // Installs the accessibility factory that serves these controls; called by each of them.
  static void ensureFactory();
};
