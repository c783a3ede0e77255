/*
 * Paints a capsule-shaped button whose colours, font weight and trailing symbol follow a few
 * fields. The setters change a field, then call updateGeometry(), because weight and symbol alter
 * sizeHint(), and update() for the repaint. sizeHint() and paintEvent() build on the same font,
 * padding and gap, so they must change together. A click does not select the chip here;
 * setSelected() does.
 */
#include "views/kit/FilterChip.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "views/kit/Fonts.h"
#include "views/kit/RoundedBox.h"
#include "views/kit/Symbols.h"
#include "views/kit/Theme.h"

namespace {

constexpr qreal kTextSize = 11.5;
constexpr qreal kSymbolSize = 8;
constexpr int kPadV = 5;
constexpr int kPadH = 11;
constexpr int kSymbolGap = 5;
constexpr qreal kRadius = 14;

}  // namespace

FilterChip::FilterChip(const QString& text, QWidget* parent) : QAbstractButton(parent) {
  setText(text);
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void FilterChip::setSelected(bool selected) {
  if (m_selected == selected) return;
  m_selected = selected;
  updateGeometry();
  update();
}

void FilterChip::setBoldWhenSelected(bool bold) {
  m_boldWhenSelected = bold;
  updateGeometry();
  update();
}

void FilterChip::setTrailingSymbol(const QString& symbol) {
  m_symbol = symbol;
  updateGeometry();
  update();
}

QColor FilterChip::foreground() const { return m_selected ? Theme::accent() : Theme::textSecondary(); }
QColor FilterChip::fill() const { return m_selected ? Theme::accentDim() : Theme::bgElevated(); }

QColor FilterChip::border() const {
  if (!m_selected) return Theme::stroke();
  QColor c = Theme::accent();
  c.setAlphaF(0.33);
  return c;
}

QFont FilterChip::currentFont() const {
  return Fonts::system(kTextSize, m_selected && m_boldWhenSelected ? QFont::DemiBold : QFont::Normal);
}

QSize FilterChip::sizeHint() const {
  const QFontMetricsF metrics(currentFont());
  qreal width = metrics.horizontalAdvance(text());
  if (!m_symbol.isEmpty()) width += kSymbolGap + Symbols::boxSize(kSymbolSize);
  // Text 40.3 px wide without a symbol gives 41 + 2 * 11 = 63 px.
  return {int(std::ceil(width)) + 2 * kPadH, int(std::ceil(metrics.height())) + 2 * kPadV};
}

// Tests against the rounded outline rather than the rect, so a press in a corner outside the
// capsule does not count as a hit.
bool FilterChip::hitButton(const QPoint& pos) const {
  QPainterPath shape;
  const QRectF r(rect());
  const qreal radius = RoundedBox::cornerRadius(r, kRadius);
  shape.addRoundedRect(r, radius, radius);
  return shape.contains(pos);
}

void FilterChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const qreal radius = RoundedBox::cornerRadius(r, kRadius);
  p.setPen(QPen(border(), 1));
  p.setBrush(fill());
  p.drawRoundedRect(r, radius, radius);

  const QFont font = currentFont();
  const QFontMetricsF metrics(font);
  p.setFont(font);
  p.setPen(foreground());
  const qreal textWidth = metrics.horizontalAdvance(text());
  // The text starts at the padding and is not centred, which looks even only at the width from
  // sizeHint(); the Fixed size policy keeps layouts to it. The extra pixel leaves room for
  // rounding.
  const QRectF textBox(kPadH, 0, textWidth + 1, height());
  p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
  if (!m_symbol.isEmpty()) {
    const int side = Symbols::boxSize(kSymbolSize);
    Symbols::paint(p, QRectF(kPadH + textWidth + kSymbolGap, (height() - side) / 2.0, side, side), m_symbol,
                   foreground(), kSymbolSize);
  }
}
