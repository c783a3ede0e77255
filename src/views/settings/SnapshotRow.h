#pragma once

#include <QAbstractButton>

#include "views/settings/SettingsAccessible.h"

class SettingsCheckbox;

// One snapshot section as a row that is one button: a check box, the title and a helper line.
// A click anywhere on it, margins included, emits clicked(); the caller flips the setting.
class SnapshotRow : public QAbstractButton, public SettingsAccessibleControl {
  Q_OBJECT
 public:
  SnapshotRow(const QString& title, const QString& helper, QWidget* parent = nullptr);

  void setOn(bool on);
  bool isOn() const { return m_on; }

  QString accessibleValue() const override;
  QStringList accessibleActionNames() const override;
  void doAccessibleAction(const QString& name) override;
  bool accessibleSelected() const override { return m_on; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool m_on = false;
  SettingsCheckbox* m_box;
};
