/*
 * Paints a checkbox, a coloured dot and a caption as one button of fixed size. sizeHint() and
 * paintEvent() walk the same offsets separately and measure and draw with the same font, so a
 * change to one must be made in the other.
 */
#include "views/settings/SeverityFilterChip.h"

#include <QFontMetrics>
#include <QPainter>

#include "views/kit/Fonts.h"
#include "views/kit/Theme.h"
#include "views/triage/SeverityLook.h"
#include "views/settings/SettingsCheckbox.h"
#include "views/settings/SettingsTheme.h"

SeverityFilterChip::SeverityFilterChip(Severity severity, QWidget* parent) : QAbstractButton(parent), m_severity(severity) {
  ensureFactory();
  setText(SeverityLook::capitalized(severity));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setFocusPolicy(Qt::TabFocus);
}

QSize SeverityFilterChip::sizeHint() const {
  const int textWidth = QFontMetrics(Fonts::system(12)).horizontalAdvance(text());
  // The fixed parts add up to 53 pixels, so a 40-pixel caption makes a chip 93 wide.
  return {10 + 14 + 6 + 7 + 6 + textWidth + 10, 22};
}

QStringList SeverityFilterChip::accessibleActionNames() const { return {QAccessibleActionInterface::pressAction()}; }

void SeverityFilterChip::doAccessibleAction(const QString&) {
  // click() takes the same path as a mouse click, state change and signals included.
  if (isEnabled()) click();
}

void SeverityFilterChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const bool on = isChecked();
  const QRectF box(0, 0, width(), 22);
  painter.setPen(QPen(SettingsTheme::controlStroke(), 1));
  painter.setBrush(on ? Theme::bgElevated() : Theme::bgApp());
  painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 5.5, 5.5);
  qreal x = 10;
  SettingsCheckbox::paint(painter, QRectF(x, 4, 14, 14), on);
  x += 14 + 6;
  painter.setPen(Qt::NoPen);
  painter.setBrush(SeverityLook::color(m_severity));
  painter.drawEllipse(QRectF(x, 7.5, 7, 7));
  // The box starts at 10, the dot at 30 and the text at 43, which leaves the caption its measured
  // width plus the 10-pixel end margin.
  x += 7 + 6;
  painter.setFont(Fonts::system(12));
  painter.setPen(on ? Theme::textPrimary() : Theme::textSecondary());
  painter.drawText(QRectF(x, 0, width() - x, 22), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}
