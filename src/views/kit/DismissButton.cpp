/*
 * Draws a small fixed-size symbol as the whole button, fainter while it is held down; mouse,
 * keyboard and click handling come from QAbstractButton.
 */
#include "views/kit/DismissButton.h"

#include <QPainter>

#include "views/kit/Symbols.h"
#include "views/kit/Theme.h"

DismissButton::DismissButton(QWidget* parent) : QAbstractButton(parent) {
  setObjectName(QStringLiteral("dismiss"));
  setAccessibleName(QStringLiteral("Dismiss"));
  setCursor(Qt::PointingHandCursor);
  setFixedSize(22, 22);
}

void DismissButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (isDown()) painter.setOpacity(0.8);
  Symbols::paint(painter, QRectF(rect()), QStringLiteral("xmark"), Theme::textTertiary(), 11);
}
