/*
 * Draws a button with a symbol and a title on a rounded face and works out how far it may shrink.
 * sizeHint() gives the natural width for the whole title, minimumSizeHint() the least width, and
 * paintEvent() elides the title to whatever width the layout settles on. The three use the same
 * insets, symbol box and spacing, so a change to one has to be made in the others.
 */
#include "views/inspector/InspectorActionLabel.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

#include "views/kit/FocusRing.h"
#include "views/kit/Fonts.h"
#include "views/kit/Symbols.h"
#include "views/kit/Theme.h"

namespace {

constexpr qreal kSymbolSize = 13;
constexpr qreal kSpacing = 6;
constexpr qreal kVerticalInset = 7;
constexpr qreal kHorizontalInset = 11;

QFont titleFont() { return Fonts::system(12, QFont::Medium); }

}  // namespace

// The colours are read from the theme at the time of the call and stored by value, so a button
// keeps those it was built with.
InspectorActionLabel::Colours InspectorActionLabel::neutral() {
  return {Theme::textPrimary(), Theme::bgElevated(), Theme::stroke()};
}

InspectorActionLabel::Colours InspectorActionLabel::destructive() {
  return {Theme::danger(), Theme::dangerFill(), Theme::dangerStroke()};
}

InspectorActionLabel::InspectorActionLabel(const QString& title, const QString& systemImage, const QColor& tint,
                                           const QColor& fill, const QColor& border, bool expands, QWidget* parent)
    : InspectorActionLabel(title, systemImage, Colours{tint, fill, border}, expands, parent) {}

InspectorActionLabel::InspectorActionLabel(const QString& title, const QString& systemImage, const Colours& colours,
                                           bool expands, QWidget* parent)
    : QAbstractButton(parent), m_systemImage(systemImage), m_colours(colours), m_expands(expands) {
  setText(title);
  setFont(titleFont());
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  // A narrow pane may take it below its natural width: the title is then elided.
  setSizePolicy(expands ? QSizePolicy::Expanding : QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QSize InspectorActionLabel::minimumSizeHint() const {
  // The row's main action keeps its words; the hugging ones beside it give way first.
  if (m_expands) return sizeHint();
  // Room for the insets, the symbol and an ellipsis. A title narrower than an ellipsis would make
  // this exceed the natural width, so the smaller of the two is taken.
  const QFontMetricsF metrics(font());
  const qreal symbol = Symbols::boxSize(kSymbolSize);
  const qreal width = kHorizontalInset * 2 + symbol + kSpacing + metrics.horizontalAdvance(QChar(0x2026));
  return {std::min(qCeil(width), sizeHint().width()), sizeHint().height()};
}

QSize InspectorActionLabel::sizeHint() const {
  const QFontMetricsF metrics(font());
  const qreal symbol = Symbols::boxSize(kSymbolSize);
  // With a symbol box of 16 and a title 60 wide, this is 22 + 16 + 6 + 60 = 104.
  const qreal width = kHorizontalInset * 2 + symbol + kSpacing + metrics.horizontalAdvance(text());
  const qreal height = kVerticalInset * 2 + std::max(symbol, metrics.height());
  return {qCeil(width), qCeil(height)};
}

void InspectorActionLabel::changeEvent(QEvent* event) {
  QAbstractButton::changeEvent(event);
  // faceOpacity() depends on the enabled state, so the face has to be painted again when that
  // changes.
  if (event->type() == QEvent::EnabledChange) update();
}

void InspectorActionLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setOpacity(faceOpacity());
  const QRectF all(rect());
  QColor fill = m_colours.fill;
  if (isDown()) fill = fill.lighter(130);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(all, 7, 7);
  p.setPen(QPen(m_colours.border, 1));
  p.setBrush(Qt::NoBrush);
  // A 1 px pen is centred on its path. Moving the path in by half a pixel keeps the whole border
  // inside the widget, and the radius shrinks by the same half to stay concentric with the fill.
  p.drawRoundedRect(all.adjusted(0.5, 0.5, -0.5, -0.5), 6.5, 6.5);

  // The content is centred: a hugging face is exactly as wide as it.
  const QFontMetricsF metrics(font());
  const qreal symbol = Symbols::boxSize(kSymbolSize);
  const QString shown =
      metrics.elidedText(text(), Qt::ElideRight, std::max<qreal>(0, all.width() - 2 * kHorizontalInset - symbol - kSpacing));
  const qreal contentWidth = symbol + kSpacing + metrics.horizontalAdvance(shown);
  // Content 82 wide starts at 59 in a face of 200, and at 11, the inset itself, in one of 104. The
  // lower bound keeps the symbol off the border when the face is too narrow for the content.
  qreal x = std::max(kHorizontalInset, (all.width() - contentWidth) / 2.0);
  Symbols::paint(p, QRectF(x, (all.height() - symbol) / 2.0, symbol, symbol), m_systemImage, m_colours.tint,
                 kSymbolSize);
  x += symbol + kSpacing;
  p.setPen(m_colours.tint);
  p.setFont(font());
  // One pixel more than the inset leaves, so a title that fits exactly has some slack.
  const QRectF textBox(x, 0, all.width() - x - kHorizontalInset + 1, all.height());
  p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
  if (FocusRing::shows(*this)) FocusRing::paint(p, all, 7);
}
