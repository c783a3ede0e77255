/*
 * Paints a fixed-size badge with a severity's symbol and its word in capitals. sizeHint and
 * paintEvent work from the same constants, font and symbol box, so a change to the layout of one
 * has to be made in the other.
 */
#include "views/triage/SeverityBadge.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

#include "views/kit/Fonts.h"
#include "views/kit/Symbols.h"
#include "views/triage/SeverityLook.h"

namespace {

constexpr qreal kSymbol = 11;
constexpr qreal kBadgeGap = 6;
constexpr qreal kBadgePadV = 4;
constexpr qreal kBadgePadH = 9;
constexpr qreal kBadgeRadius = 6;

}  // namespace

SeverityBadge::SeverityBadge(Severity severity, QWidget* parent) : QWidget(parent), m_severity(severity) {
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(text());
}

QString SeverityBadge::text() const { return SeverityLook::word(m_severity).toUpper(); }

QFont SeverityBadge::textFont() const {
  // Measuring and painting both take the font from here, because the letter spacing widens the
  // word.
  QFont font = Fonts::system(10.5, QFont::Bold);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
  return font;
}

QSize SeverityBadge::sizeHint() const {
  const QFontMetricsF metrics(textFont());
  const qreal side = Symbols::boxSize(kSymbol);
  // With a symbol box of 14 and a word 60 wide this is 9 + 14 + 6 + 60 + 9 = 98. Fractions round
  // up so that the last letter is not cut.
  return {qCeil(kBadgePadH + side + kBadgeGap + metrics.horizontalAdvance(text()) + kBadgePadH),
          qCeil(kBadgePadV + std::max(side, metrics.height()) + kBadgePadV)};
}

void SeverityBadge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor& colour = SeverityLook::color(m_severity);
  const QRectF all(rect());
  p.setPen(Qt::NoPen);
  p.setBrush(Theme::withAlpha(colour, 0.08));
  p.drawRoundedRect(all, kBadgeRadius, kBadgeRadius);
  p.setPen(QPen(Theme::withAlpha(colour, 0.25), 1));
  p.setBrush(Qt::NoBrush);
  // The pen is centred on its path, so half a pixel of inset keeps the whole 1 px border inside
  // the widget. The radius shrinks by the same half to stay concentric with the fill.
  p.drawRoundedRect(all.adjusted(0.5, 0.5, -0.5, -0.5), kBadgeRadius - 0.5, kBadgeRadius - 0.5);

  const qreal side = Symbols::boxSize(kSymbol);
  Symbols::paint(p, QRectF(kBadgePadH, all.center().y() - side / 2, side, side), SeverityLook::symbol(m_severity), colour,
                 kSymbol);
  p.setFont(textFont());
  p.setPen(colour);
  const qreal x = kBadgePadH + side + kBadgeGap;
  p.drawText(QRectF(x, 0, all.width() - x, all.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
             text());
}
