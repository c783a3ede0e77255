#pragma once

#include <QAbstractButton>

#include "models/Severity.h"

// A severity filter chip of the Triage view: a dot and "Critical · 3", coloured when its
// severity is shown, muted when it is not. The view toggles the store's filter on a click.
class SeverityChip : public QAbstractButton {
  Q_OBJECT
 public:
  explicit SeverityChip(Severity severity, QWidget* parent = nullptr);

  void setState(bool isOn, qint64 count);

  Severity severity() const { return m_severity; }
  bool isOn() const { return m_isOn; }
  qint64 count() const { return m_count; }

  // "Critical · 3".
  static QString label(Severity severity, qint64 count);
  // "Hide critical findings" when on, "Show critical findings" when off.
  static QString helpText(Severity severity, bool isOn);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool hitButton(const QPoint& pos) const override;

 private:
  QFont chipFont() const;

  Severity m_severity;
  bool m_isOn = false;
  qint64 m_count = 0;
};
