/*
 * Paints a small round remove button by hand and limits its clicks to the painted circle, leaving
 * press and click handling to QAbstractButton.
 */
#include "views/processes/RemoveGlyphButton.h"

#include <QPainter>

#include "views/kit/PlainText.h"
#include "views/kit/Symbols.h"
#include "views/kit/Theme.h"

RemoveGlyphButton::RemoveGlyphButton(const QString& label, const QString& toolTip, QWidget* parent)
    : QAbstractButton(parent) {
  setFixedSize(16, 16);
  setAccessibleName(label);
  setToolTip(plainToolTip(toolTip.isEmpty() ? label : toolTip));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
}

bool RemoveGlyphButton::hitButton(const QPoint& pos) const {
  // The circle is the target.
  const QPointF d = QPointF(pos) - QRectF(rect()).center();
  // For example, the corner (0, 0) lies 8 left of and 8 above the centre (8, 8): 64 + 64 = 128
  // exceeds 64, so the press misses.
  return d.x() * d.x() + d.y() * d.y() <= 8.0 * 8.0;
}

void RemoveGlyphButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 255, 255, qRound(255 * 0.06)));
  if (isDown()) painter.setOpacity(0.8);
  painter.drawEllipse(QRectF(rect()));
  Symbols::paint(painter, QRectF(rect()), QStringLiteral("xmark"), Theme::textSecondary(), 9);
}
