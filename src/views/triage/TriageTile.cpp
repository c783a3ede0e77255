/*
 * Paints one summary figure as three stacked lines: a caption with its symbol, a large value and
 * an explanation. The constructor fixes everything but the value, which setValue replaces.
 * sizeHint adds up the same line heights and gaps that paintEvent steps through, so the two have
 * to change together.
 */
#include "views/triage/TriageTile.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

#include "views/kit/Fonts.h"
#include "views/kit/Symbols.h"
#include "views/kit/Theme.h"

namespace {

constexpr qreal kPadding = 14;
constexpr qreal kTileLineGap = 8;
constexpr qreal kSymbolSize = 14;

}  // namespace

TriageTile::TriageTile(const QString& label, const QString& symbol, const QString& value, const QString& sub,
                       const QColor& tint, QWidget* parent)
    : QWidget(parent),
      m_label(label),
      m_symbol(symbol),
      m_value(value),
      m_sub(sub),
      m_tint(tint),
      m_labelFont(Fonts::system(11, QFont::DemiBold)),
      m_valueFont(Fonts::monospaced(28, QFont::DemiBold)),
      m_subFont(Fonts::system(11)) {
  // Part of the stored font, so that eliding the caption counts the spacing too.
  m_labelFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TriageTile::setValue(const QString& value) {
  // An unchanged figure costs no repaint. A changed one needs no new layout either, as the size
  // hint does not depend on the value.
  if (value == m_value) return;
  m_value = value;
  update();
}

QSize TriageTile::sizeHint() const {
  const qreal head = std::max<qreal>(QFontMetricsF(m_labelFont).height(), Symbols::boxSize(kSymbolSize));
  // With a head of 18, a value line of 34 and a last line of 14 this is 14 + 18 + 8 + 34 + 8 + 14
  // + 14 = 110.
  const qreal height = kPadding + head + kTileLineGap + QFontMetricsF(m_valueFont).height() + kTileLineGap +
                       QFontMetricsF(m_subFont).height() + kPadding;
  return {180, qCeil(height)};
}

// Room for the padding and the symbol alone, since all three texts can be elided: a symbol box of
// 18 gives 46.
QSize TriageTile::minimumSizeHint() const { return {int(2 * kPadding + Symbols::boxSize(kSymbolSize)), sizeHint().height()}; }

void TriageTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The strip it stands in draws the panel; a tile of its own has no frame to click.
  const QRectF all(rect());
  const QRectF inner = all.adjusted(kPadding, kPadding, -kPadding, -kPadding);
  const QFontMetricsF labelMetrics(m_labelFont);
  const qreal symbolSide = Symbols::boxSize(kSymbolSize);
  const qreal head = std::max<qreal>(labelMetrics.height(), symbolSide);
  qreal y = inner.top();

  // Caption, then at least 8 before the symbol at the trailing edge.
  const QRectF symbolBox(inner.right() - symbolSide, y + (head - symbolSide) / 2, symbolSide, symbolSide);
  Symbols::paint(p, symbolBox, m_symbol, m_tint, kSymbolSize);
  // Clamped because a tile at its minimum width has no room for a caption: at 46 wide with a
  // symbol box of 18, the symbol starts at 14 and 14 - 8 - 14 is -8.
  const qreal labelWidth = std::max<qreal>(0, symbolBox.left() - kTileLineGap - inner.left());
  p.setFont(m_labelFont);
  p.setPen(Theme::textTertiary());
  p.drawText(QRectF(inner.left(), y, labelWidth, head), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
             labelMetrics.elidedText(m_label, Qt::ElideRight, labelWidth));
  // Steps by the taller of caption and symbol, the same head that sizeHint counts.
  y += head + kTileLineGap;

  const QFontMetricsF valueMetrics(m_valueFont);
  p.setFont(m_valueFont);
  p.setPen(m_tint);
  p.drawText(QRectF(inner.left(), y, inner.width(), valueMetrics.height()),
             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
             valueMetrics.elidedText(m_value, Qt::ElideRight, inner.width()));
  y += valueMetrics.height() + kTileLineGap;

  const QFontMetricsF subMetrics(m_subFont);
  p.setFont(m_subFont);
  p.setPen(Theme::textSecondary());
  p.drawText(QRectF(inner.left(), y, inner.width(), subMetrics.height()),
             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
             subMetrics.elidedText(m_sub, Qt::ElideRight, inner.width()));
}
