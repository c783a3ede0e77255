/*
 * Draws a small symbol button by hand: the setters store a value and ask for a repaint, and
 * paintEvent() draws the symbol and then the optional dot from what is stored.
 */
#include "views/main/IconButton.h"

#include <QPainter>

#include "views/kit/Symbols.h"

IconButton::IconButton(const QString& symbol, const QColor& tint, qreal symbolSize, QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol), m_tint(tint), m_symbolSize(symbolSize) {
  setFixedSize(22, 22);
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
}

void IconButton::setSymbol(const QString& symbol) {
  m_symbol = symbol;
  update();
}

void IconButton::setTint(const QColor& tint) {
  m_tint = tint;
  update();
}

void IconButton::setDot(const QColor& colour) {
  m_dot = colour;
  update();
}

void IconButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor tint = m_tint;
  if (isDown()) tint = tint.lighter(140);
  Symbols::paint(p, QRectF(rect()), m_symbol, tint, m_symbolSize);
  // The colour is invalid until setDot() gives one; the dot then spans x 16 to 22 at the top edge.
  if (m_dot.isValid()) {
    p.setPen(Qt::NoPen);
    p.setBrush(m_dot);
    p.drawEllipse(QRectF(width() - 6, 0, 6, 6));
  }
}
