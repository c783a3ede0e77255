/*
 * Answers Qt's accessibility queries for widgets that also derive from SettingsAccessibleControl.
 * The factory wraps such a widget in an Interface, which takes the role, value, selection and
 * actions from the control and leaves the rest to QAccessibleWidget.
 */
#include "views/settings/SettingsAccessible.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace {

class Interface : public QAccessibleWidget {
 public:
  Interface(QWidget* widget, SettingsAccessibleControl* control)
      : QAccessibleWidget(widget, control->accessibleRole()), m_control(control) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return m_control->accessibleValue();
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    if (m_control->accessibleSelected()) s.selected = true;
    return s;
  }
  // One element: the children are hidden.
  int childCount() const override { return 0; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }

  QStringList actionNames() const override { return m_control->accessibleActionNames(); }
  void doAction(const QString& name) override {
    // A name the control does not offer at this moment is dropped.
    if (m_control->accessibleActionNames().contains(name)) m_control->doAccessibleAction(name);
  }

 private:
  SettingsAccessibleControl* m_control;
};

QAccessibleInterface* factory(const QString&, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  auto* control = dynamic_cast<SettingsAccessibleControl*>(object);
  // Null tells Qt that this factory does not serve the object, so other widgets get their
  // interface elsewhere.
  if (!widget || !control) return nullptr;
  return new Interface(widget, control);
}

}  // namespace

void SettingsAccessibleControl::ensureFactory() {
  // The static's initialiser runs once, so calls from many controls install a single factory.
  static const bool installed = [] {
    QAccessible::installFactory(factory);
    return true;
  }();
  (void)installed;
}
