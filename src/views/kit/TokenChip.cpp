/*
 * Wraps a TokenText in a clickable button: the child draws the text, while paintEvent() draws only
 * the fill and border behind it. The chip's size comes from the row layout, as the child's size
 * plus the margins.
 */
#include "views/kit/TokenChip.h"

#include <QHBoxLayout>
#include <QPainter>

#include "views/kit/TokenText.h"

TokenChip::TokenChip(const QString& key, const QString& value, bool bold, const QColor& fill, const QColor& stroke,
                     const QMargins& margins, QWidget* parent)
    : QAbstractButton(parent), m_fill(fill), m_stroke(stroke) {
  // paintEvent() does not draw this; it makes the whole token readable through text().
  setText(key + value);
  setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(margins);
  auto* token = new TokenText(key, value, 12, bold);
  // Mouse events go straight to the button instead of the text covering it.
  token->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(token);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TokenChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Fades the fill and border while pressed; the child paints itself and keeps its full strength.
  if (isDown()) painter.setOpacity(0.8);
  painter.setPen(Qt::NoPen);
  painter.setBrush(m_fill);
  painter.drawRoundedRect(QRectF(rect()), 5, 5);
  painter.setPen(QPen(m_stroke, 1));
  painter.setBrush(Qt::NoBrush);
  // Inset by half the pen width, with the radius reduced from 5 to 4.5 to match, so the border
  // follows the fill's edge.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4.5, 4.5);
}
