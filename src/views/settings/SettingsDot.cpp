/*
 * Paints a circle that fills a square widget of fixed size; a new colour triggers a repaint.
 */
#include "views/settings/SettingsDot.h"

#include <QPainter>

SettingsDot::SettingsDot(int diameter, const QColor& colour, QWidget* parent) : QWidget(parent), m_colour(colour) {
  setFixedSize(diameter, diameter);
}

void SettingsDot::setColour(const QColor& colour) {
  m_colour = colour;
  update();
}

void SettingsDot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // An outline centred on the edge would be cut by the widget's bounds.
  painter.setPen(Qt::NoPen);
  painter.setBrush(m_colour);
  painter.drawEllipse(QRectF(rect()));
}
