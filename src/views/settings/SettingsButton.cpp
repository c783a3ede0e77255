/*
 * Draws a push button from a per-kind Look and leaves clicks and the pressed state to QPushButton.
 * sizeHint and paintEvent both read look() and labelFont(), so the width asked for matches the
 * label drawn.
 */
#include "views/settings/SettingsButton.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include "views/kit/Fonts.h"
#include "views/kit/Theme.h"
#include "views/settings/SettingsTheme.h"

SettingsButton::SettingsButton(const QString& title, Kind kind, bool fullWidth, QWidget* parent)
    : QPushButton(title, parent), m_kind(kind), m_fullWidth(fullWidth) {
  setCursor(Qt::ArrowCursor);
  // In a dialog a push button is auto-default unless told otherwise, and Enter could then press
  // it.
  setAutoDefault(false);
  setSizePolicy(fullWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
}

SettingsButton::Look SettingsButton::look(Kind kind) {
  switch (kind) {
    case Kind::primary:
      return {SettingsTheme::onAccent(), Theme::accent(), QColor(), 24, 12, 0.18, true};
    case Kind::destructive:
      return {Theme::danger(), SettingsTheme::dangerDim(), SettingsTheme::dangerStroke(), 22, 10, 0.06, false};
    case Kind::bordered:
      break;
  }
  return {Theme::textPrimary(), Theme::bgElevated(), SettingsTheme::controlStroke(), 22, 10, 0.06, false};
}

QFont SettingsButton::labelFont() const {
  return Fonts::system(12, look(m_kind).semibold ? QFont::DemiBold : QFont::Normal);
}

QSize SettingsButton::sizeHint() const {
  const Look l = look(m_kind);
  const int width = QFontMetrics(labelFont()).horizontalAdvance(text());
  // A bordered label 40 wide asks for 40 + 2 * 10 = 60 by 22.
  return {width + 2 * l.inset, l.height};
}

void SettingsButton::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) updateGeometry();
  QPushButton::changeEvent(event);
}

void SettingsButton::paintEvent(QPaintEvent*) {
  const Look l = look(m_kind);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(isEnabled() ? 1.0 : SettingsTheme::kDisabledOpacity);
  // Centres a box of the kind's height: a bordered button stretched to 30 keeps (30 - 22) / 2 = 4
  // clear above and below.
  const QRectF box = QRectF(rect()).adjusted(0, (height() - l.height) / 2.0, 0, -(height() - l.height) / 2.0);
  QPainterPath shape;
  shape.addRoundedRect(box, 6, 6);
  painter.fillPath(shape, l.fill);
  if (l.border.isValid()) {
    painter.setPen(QPen(l.border, 1));
    // The half-unit inset keeps the whole 1-wide stroke inside the box, and the radius shrinks by
    // the same half.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 5.5, 5.5);
  }
  if (isDown()) {
    QColor overlay(Qt::white);
    overlay.setAlphaF(static_cast<float>(l.pressedOverlay));
    painter.fillPath(shape, overlay);
  }
  painter.setFont(labelFont());
  painter.setPen(l.text);
  const QRectF textBox = box.adjusted(l.inset, 0, -l.inset, 0);
  // The extra 1 absorbs rounding, so a label given exactly its hinted width is not elided.
  const QString elided = QFontMetrics(labelFont()).elidedText(text(), Qt::ElideRight, qRound(textBox.width()) + 1);
  painter.drawText(textBox, Qt::AlignCenter | Qt::TextSingleLine, elided);
}
