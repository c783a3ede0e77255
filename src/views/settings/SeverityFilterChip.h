#pragma once

#include <QAbstractButton>

#include "models/Severity.h"
#include "views/settings/SettingsAccessible.h"

// A default-filter chip of the settings window: a check box, the severity's dot and its caption, on when the
// filter holds the severity.
class SeverityFilterChip : public QAbstractButton, public SettingsAccessibleControl {
  Q_OBJECT
 public:
  SeverityFilterChip(Severity severity, QWidget* parent = nullptr);

  Severity severity() const { return m_severity; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

  QString accessibleValue() const override { return {}; }
  QStringList accessibleActionNames() const override;
  void doAccessibleAction(const QString& name) override;
  bool accessibleSelected() const override { return isChecked(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Severity m_severity;
};
