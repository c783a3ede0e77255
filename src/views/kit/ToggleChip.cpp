/*
 * Draws a pill-shaped button whose symbol, title weight and colours follow m_on. sizeHint() and
 * paintEvent() walk the same row of padding, optional symbol with a gap, and title, so a change to
 * one has to be matched in the other. The title turns semi-bold while on and the symbol may come
 * or go, so a state change can alter the width; this is why the setters call updateGeometry()
 * besides update().
 */
#include "views/kit/ToggleChip.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "views/kit/Fonts.h"
#include "views/kit/Symbols.h"
#include "views/kit/Theme.h"

namespace {

constexpr qreal kSymbolSize = 10;
constexpr qreal kTitleSize = 11.5;
constexpr qreal kGap = 5;
constexpr qreal kPadV = 5;
constexpr qreal kPadH = 11;
constexpr qreal kRadius = 14;

// The radius is capped at half the height: a box 24 high gets 12 and fully round ends, one 40 high
// gets 14.
QPainterPath shape(const QRectF& box) {
  const qreal radius = std::min(kRadius, box.height() / 2.0);
  QPainterPath path;
  path.addRoundedRect(box, radius, radius);
  return path;
}

}  // namespace

ToggleChip::ToggleChip(const QString& title, QWidget* parent) : QAbstractButton(parent) {
  setText(title);
  // Tab skips the chip, and a click leaves the keyboard focus where it was.
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::ArrowCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ToggleChip::setSymbols(const QString& onSymbol, const QString& offSymbol) {
  m_onSymbol = onSymbol;
  m_offSymbol = offSymbol;
  updateGeometry();
  update();
}

void ToggleChip::setOn(bool on) {
  if (m_on == on) return;
  m_on = on;
  updateGeometry();
  update();
}

QFont ToggleChip::titleFont() const { return Fonts::system(kTitleSize, m_on ? QFont::DemiBold : QFont::Normal); }

QSize ToggleChip::sizeHint() const {
  const QFontMetricsF metrics(titleFont());
  qreal width = metrics.horizontalAdvance(text());
  qreal height = metrics.height();
  if (!currentSymbol().isEmpty()) {
    // Only a symbol of the current state takes room. With a title 40 wide and a box side of 14,
    // the width is 40 + 14 + 5 + 2 * 11 = 81.
    const int side = Symbols::boxSize(kSymbolSize);
    width += side + kGap;
    height = std::max<qreal>(height, side);
  }
  return {int(std::ceil(width + 2 * kPadH)), int(std::ceil(height + 2 * kPadV))};
}

// Clicks in the corners outside the rounded outline do not count.
bool ToggleChip::hitButton(const QPoint& pos) const { return shape(QRectF(rect())).contains(QPointF(pos)); }

void ToggleChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect());
  const QColor tint = m_on ? Theme::accent() : Theme::textSecondary();
  QColor border = m_on ? Theme::accent() : Theme::stroke();
  if (m_on) border.setAlphaF(0.33);
  p.fillPath(shape(box), m_on ? Theme::accentDim() : Theme::bgElevated());
  // The border lies inside the shape's edge.
  p.setPen(QPen(border, 1));
  p.setBrush(Qt::NoBrush);
  p.drawPath(shape(box.adjusted(0.5, 0.5, -0.5, -0.5)));

  qreal x = kPadH;
  if (const QString symbol = currentSymbol(); !symbol.isEmpty()) {
    const int side = Symbols::boxSize(kSymbolSize);
    Symbols::paint(p, QRectF(x, (height() - side) / 2.0, side, side), symbol, tint, kSymbolSize);
    x += side + kGap;
  }
  p.setFont(titleFont());
  p.setPen(tint);
  p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}
