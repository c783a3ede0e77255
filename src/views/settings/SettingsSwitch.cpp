/*
 * Animates and paints an on/off capsule on top of QAbstractButton's checked state. Each change of
 * that state arrives through toggled() at follow(), which either slides the knob or places it at
 * once. The choice rests on m_animateNext, which is set only while nextCheckState() runs. Painting
 * takes its colours from the checked state but the knob's place from m_position, so colours switch
 * immediately while the knob is still moving.
 */
#include "views/settings/SettingsSwitch.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include "views/kit/Theme.h"
#include "views/settings/SettingsTheme.h"

SettingsSwitch::SettingsSwitch(QWidget* parent) : QAbstractButton(parent), m_slide(new QVariantAnimation(this)) {
  ensureFactory();
  setCheckable(true);
  setFixedSize(sizeHint());
  setFocusPolicy(Qt::TabFocus);
  m_slide->setDuration(150);
  m_slide->setEasingCurve(QEasingCurve::OutCubic);
  connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    m_position = value.toReal();
    update();
  });
  connect(this, &QAbstractButton::toggled, this, &SettingsSwitch::follow);
}

void SettingsSwitch::nextCheckState() {
  m_animateNext = true;
  // The base call flips the state and emits toggled() before it returns, so follow() runs while
  // the flag is still set.
  QAbstractButton::nextCheckState();
  m_animateNext = false;
}

void SettingsSwitch::follow(bool checked) {
  const qreal target = checked ? 1.0 : 0.0;
  // A slide still running would overwrite m_position on its next tick, so it is stopped before
  // either branch.
  m_slide->stop();
  if (m_animateNext && isVisible()) {
    // Starting from the current position lets a click in mid-slide reverse without a jump.
    m_slide->setStartValue(m_position);
    m_slide->setEndValue(target);
    m_slide->start();
  } else {
    m_position = target;
  }
  update();
}

bool SettingsSwitch::hitButton(const QPoint& pos) const { return rect().contains(pos); }

QColor SettingsSwitch::trackColour() const { return isChecked() ? Theme::accent() : SettingsTheme::controlOff(); }

QColor SettingsSwitch::knobColour() const { return isChecked() ? QColor(Qt::white) : SettingsTheme::knobOff(); }

void SettingsSwitch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(isEnabled() ? 1.0 : SettingsTheme::kDisabledOpacity);
  const QRectF track(0, 0, 32, 18);
  painter.setPen(Qt::NoPen);
  painter.setBrush(trackColour());
  painter.drawRoundedRect(track, 9, 9);
  if (!isChecked()) {
    painter.setPen(QPen(SettingsTheme::controlStroke(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(track.adjusted(0.5, 0.5, -0.5, -0.5), 8.5, 8.5);
  }
  // The travel is 14 pixels: position 0 puts the knob at x = 2, 0.5 at 9 and 1 at 16, which leaves
  // a 2-pixel margin at both ends.
  const qreal x = 2 + m_position * (32 - 4 - 14);
  painter.setPen(Qt::NoPen);
  painter.setBrush(knobColour());
  painter.drawEllipse(QRectF(x, 2, 14, 14));
}

QString SettingsSwitch::accessibleValue() const {
  return isChecked() ? QStringLiteral("On") : QStringLiteral("Off");
}

QStringList SettingsSwitch::accessibleActionNames() const {
  return {QAccessibleActionInterface::pressAction()};
}

void SettingsSwitch::doAccessibleAction(const QString&) {
  if (!isEnabled()) return;
  setChecked(!isChecked());
  // setChecked() emits only toggled(), so clicked() is sent by hand for owners that listen to it.
  Q_EMIT clicked(isChecked());
}
