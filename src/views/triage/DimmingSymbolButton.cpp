/*
 * Shows one symbol on a fixed square, dimmed while disabled and brighter while held down.
 */
#include "views/triage/DimmingSymbolButton.h"

#include <QPainter>

#include "views/kit/Symbols.h"

DimmingSymbolButton::DimmingSymbolButton(const QString& symbol, const QColor& tint, qreal symbolSize, int side,
                                         QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol), m_tint(tint), m_symbolSize(symbolSize), m_side(side) {
  setFixedSize(side, side);
  // Neither a click nor the Tab key moves keyboard focus here, so it stays where the user had it.
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
}

void DimmingSymbolButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setOpacity(faceOpacity());
  Symbols::paint(p, QRectF(rect()), m_symbol, isDown() ? m_tint.lighter(130) : m_tint, m_symbolSize);
}
