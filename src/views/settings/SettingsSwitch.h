#pragma once

#include <QAbstractButton>

#include "views/settings/SettingsAccessible.h"

class QVariantAnimation;

// The settings switch: a 32 × 18 capsule whose knob slides to the trailing end when on. A click
// flips it (and emits clicked(bool)); setChecked from code moves the knob without animation.
class SettingsSwitch : public QAbstractButton, public SettingsAccessibleControl {
  Q_OBJECT
 public:
  explicit SettingsSwitch(QWidget* parent = nullptr);

  QSize sizeHint() const override { return {32, 18}; }
  QSize minimumSizeHint() const override { return sizeHint(); }

  // 0 = knob at the leading end, 1 = at the trailing end; between while it slides.
  qreal knobPosition() const { return m_position; }
  QColor trackColour() const;
  QColor knobColour() const;

  QString accessibleValue() const override;
  QStringList accessibleActionNames() const override;
  void doAccessibleAction(const QString& name) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void nextCheckState() override;
  bool hitButton(const QPoint& pos) const override;

 private:
  void follow(bool checked);

  qreal m_position = 0;
  bool m_animateNext = false;
  QVariantAnimation* m_slide;
};
