/*
 * Paints a fixed-size icon in three layers, fill, border and symbol, from values set once at
 * construction.
 */
#include "views/kit/IconTile.h"

#include <QPainter>

#include "views/kit/Symbols.h"

IconTile::IconTile(const QString& symbol, const QColor& tint, const QColor& fill, const QColor& stroke,
                   QWidget* parent)
    : QWidget(parent), m_symbol(symbol), m_tint(tint), m_fill(fill), m_stroke(stroke) {
  setFixedSize(44, 44);
  setAttribute(Qt::WA_TranslucentBackground);
}

void IconTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF tile(0, 0, 44, 44);
  painter.setPen(Qt::NoPen);
  painter.setBrush(m_fill);
  painter.drawRoundedRect(tile, 11, 11);
  painter.setPen(QPen(m_stroke, 1));
  painter.setBrush(Qt::NoBrush);
  // The half-pixel inset centres the 1 px pen at 0.5, so the border covers 0 to 1 and isn't
  // clipped at the edge.
  painter.drawRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), 10.5, 10.5);
  Symbols::paint(painter, tile, m_symbol, m_tint, 18);
}
