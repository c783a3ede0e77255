/*
 * Draws a small check mark in an on or an off look. The widget's own painting goes through the
 * static paint(), so controls that draw the mark themselves get the same picture.
 */
#include "views/settings/SettingsCheckbox.h"

#include <QPainter>

#include "views/kit/Symbols.h"
#include "views/kit/Theme.h"
#include "views/settings/SettingsTheme.h"

SettingsCheckbox::SettingsCheckbox(bool on, QWidget* parent) : QWidget(parent), m_on(on) {
  setFixedSize(14, 14);
  // Clicks fall through to the parent, which has to change the state with setOn.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SettingsCheckbox::setOn(bool on) {
  if (m_on == on) return;
  m_on = on;
  update();
}

void SettingsCheckbox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paint(painter, QRectF(0, 0, 14, 14), m_on);
}

void SettingsCheckbox::paint(QPainter& painter, const QRectF& box, bool on) {
  // The painter may be the caller's, so its pen, brush and hints are put back at the end.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  if (on) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::accent());
    painter.drawRoundedRect(box, 4, 4);
    Symbols::paint(painter, box, QStringLiteral("checkmark"), SettingsTheme::onAccent(), 8.5);
  } else {
    painter.setPen(QPen(SettingsTheme::controlStroke(), 1));
    painter.setBrush(Theme::bgElevated());
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3.5, 3.5);
  }
  painter.restore();
}
