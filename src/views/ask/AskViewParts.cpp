/*
 * Builds the labels, sheet columns and box buttons that the Ask panes share. Colours are set
 * through palettes, and a box button takes its size from its row of child widgets while painting
 * only the rectangle behind them.
 */
#include "views/ask/AskViewParts.h"

#include <QDialog>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QtMath>
#include <QVBoxLayout>

#include "views/kit/Theme.h"

namespace AskViewParts {

QVBoxLayout* sheetColumn(QDialog* sheet, int width) {
  sheet->setWindowModality(Qt::WindowModal);
  sheet->setFixedWidth(width);
  sheet->setAutoFillBackground(true);
  QPalette palette = sheet->palette();
  palette.setColor(QPalette::Window, Theme::bgPanel());
  palette.setColor(QPalette::Highlight, Theme::accent());
  sheet->setPalette(palette);
  auto* column = new QVBoxLayout(sheet);
  column->setContentsMargins(22, 22, 22, 22);
  column->setSpacing(14);
  return column;
}

QLabel* label(const QString& text, const QFont& font, const QColor& colour, bool wrap, QWidget* parent) {
  auto* l = new QLabel(parent);
  // Set before the text, so that markup in it is shown literally from the start.
  l->setTextFormat(Qt::PlainText);
  l->setText(text);
  l->setFont(font);
  l->setWordWrap(wrap);
  setColour(l, colour);
  return l;
}

void setColour(QLabel* label, const QColor& colour) {
  QPalette p = label->palette();
  // Both text roles get the colour, so it holds whichever one the label draws with.
  p.setColor(QPalette::WindowText, colour);
  p.setColor(QPalette::Text, colour);
  label->setPalette(p);
}

}  // namespace AskViewParts

AskBoxButton::AskBoxButton(qreal radius, QWidget* parent) : QAbstractButton(parent), m_radius(radius) {
  m_row = new QHBoxLayout(this);
  m_row->setContentsMargins(0, 0, 0, 0);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QWidget* AskBoxButton::add(QWidget* widget, int stretch) {
  // Clicks on the child pass to the button, which would otherwise miss them.
  widget->setAttribute(Qt::WA_TransparentForMouseEvents);
  m_row->addWidget(widget, stretch);
  return widget;
}

void AskBoxButton::setLook(const QColor& fill, const QColor& border) {
  m_fill = fill;
  m_border = border;
  update();
}

// The row decides the size, as QAbstractButton does not derive one from a layout.
QSize AskBoxButton::sizeHint() const { return m_row->sizeHint(); }
QSize AskBoxButton::minimumSizeHint() const { return m_row->minimumSize(); }

void AskBoxButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // A fully transparent border, such as alpha 0, draws no outline.
  painter.setPen(m_border.alpha() > 0 ? QPen(m_border, 1) : Qt::NoPen);
  painter.setBrush(m_fill);
  // A 1 px pen is centred on its path, so half a pixel of inset keeps the stroke inside: 100 px of
  // width gives a path from 0.5 to 99.5.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
}

