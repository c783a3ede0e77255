/*
 * Works out where the parts of a chat card go and paints them. The painting code asks the layout
 * code for the slots, then fills them from back to front: background, selection bar, title,
 * trailing corner, preview and bottom line. Nothing is kept between calls, so the same rectangle
 * and fields give the same slots, and a caller that places something over a card can ask for the
 * layout itself and hit the painted position.
 */
#include "views/ask/ChatCard.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include "views/kit/Fonts.h"
#include "views/kit/OutsideText.h"
#include "views/kit/PlainText.h"
#include "views/kit/Theme.h"

namespace ChatCard {
namespace {

// In a card 68 high starting at y 0, the title runs from 7 to 25, the preview from 27 to 44 and
// the bottom line from 48 to 61. The bottom line gets what is left over, so raising a height here
// without raising kHeight squeezes it.
constexpr qreal kTop = 7;
constexpr qreal kLeading = 12;
constexpr qreal kTrailing = 10;
constexpr qreal kTitleHeight = 18;
constexpr qreal kPreviewHeight = 17;
constexpr qreal kSpacing = 2;
constexpr qreal kSpinner = 12;

QFont titleFont() { return Fonts::system(12.5, QFont::DemiBold); }
QFont timeFont() { return Fonts::system(10.5, QFont::Medium); }
QFont previewFont() { return Fonts::system(11.5); }
QFont bottomFont() { return Fonts::system(10.5); }
QFont providerFont() { return Fonts::system(10.5, QFont::Medium); }

// One line of text in `box`, cut at its end with an ellipsis when it does not fit.
void drawLine(QPainter& painter, const QRectF& box, const QString& text, const QFont& font, const QColor& colour) {
  // The text must be measured in the font it is drawn with, or the ellipsis would fall in the
  // wrong place. The painter keeps this font and pen afterwards, so callers save and restore
  // around it.
  const QFontMetricsF metrics(font);
  painter.setFont(font);
  painter.setPen(colour);
  painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   metrics.elidedText(lineShare(text, box.width()), Qt::ElideRight, box.width()));
}

}  // namespace

const QColor& tint(const QString& provider) {
  if (provider == QLatin1String("Codex")) return Theme::warn();
  if (provider == QLatin1String("Claude")) return Theme::accent();
  return Theme::info();
}

Layout layout(const QRectF& rect, const Fields& fields) {
  Layout parts;
  parts.card = rect;
  const qreal left = rect.left() + kLeading;
  const qreal right = rect.right() - kTrailing;
  const qreal top = rect.top() + kTop;
  // The trailing slot is sized first because the title takes what remains, less a gap of 8. In a
  // busy card 240 wide at x 0, the spinner spans 218 to 230 and the title 12 to 210. Rounding the
  // time's width up keeps its last digit inside the slot.
  const qreal trailingWidth =
      fields.busy ? kSpinner : qCeil(QFontMetricsF(timeFont()).horizontalAdvance(fields.time));
  parts.trailing = QRectF(right - trailingWidth, top + (kTitleHeight - (fields.busy ? kSpinner : kTitleHeight)) / 2,
                          trailingWidth, fields.busy ? kSpinner : kTitleHeight);
  parts.title = QRectF(left, top, qMax<qreal>(0, right - trailingWidth - 8 - left), kTitleHeight);
  parts.preview = QRectF(left, top + kTitleHeight + kSpacing, right - left, kPreviewHeight);
  const qreal bottomTop = parts.preview.bottom() + kSpacing + 2;
  parts.bottom = QRectF(left, bottomTop, right - left, rect.bottom() - kTop - bottomTop);
  return parts;
}

void paintSpinner(QPainter& painter, const QRectF& box, qreal phase) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const QPointF centre = box.center();
  const qreal outer = box.width() / 2 - 0.5;
  const qreal inner = outer * 0.45;
  constexpr int kSpokes = 8;
  // The remainder makes phase 1 the same as phase 0, so a repeating animation has no jump.
  const int lead = int(phase * kSpokes) % kSpokes;
  for (int i = 0; i < kSpokes; ++i) {
    const qreal angle = 2 * M_PI * i / kSpokes - M_PI / 2;
    QColor colour = Theme::accent();
    // Opacity climbs from 0.25 at the lead spoke to 1 at the spoke just before it. At phase 0.5
    // the lead is 4, so spoke 4 is faintest and spoke 3 brightest; a growing phase turns the
    // pattern clockwise.
    colour.setAlphaF(0.25 + 0.75 * qreal((i - lead + kSpokes) % kSpokes) / (kSpokes - 1));
    painter.setPen(QPen(colour, 1.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(centre + QPointF(qCos(angle), qSin(angle)) * inner,
                     centre + QPointF(qCos(angle), qSin(angle)) * outer);
  }
  painter.restore();
}

void paint(QPainter& painter, const QRectF& rect, const Fields& fields, bool hovering, bool drawTitle,
           qreal spinnerPhase) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const Layout parts = layout(rect, fields);

  // Selection wins over hovering: a selected card under the mouse keeps its solid fill.
  if (fields.selected || hovering) {
    QColor fill = Theme::bgElevated();
    if (!fields.selected) {
      fill = Theme::textPrimary();
      fill.setAlphaF(0.04);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect, 7, 7);
  }
  if (fields.selected) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::accent());
    painter.drawRoundedRect(QRectF(rect.left() + 3, rect.top() + 13, 3, 20), 1.5, 1.5);
  }

  if (drawTitle) drawLine(painter, parts.title, OutsideText::display(fields.title), titleFont(), Theme::textPrimary());
  if (fields.busy) {
    paintSpinner(painter, parts.trailing, spinnerPhase);
  } else {
    painter.setFont(timeFont());
    painter.setPen(Theme::textTertiary());
    painter.drawText(parts.trailing, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, fields.time);
  }
  // An empty preview still takes its line, so every card has the same height.
  if (!fields.preview.isEmpty())
    drawLine(painter, parts.preview, OutsideText::display(fields.preview), previewFont(), Theme::textSecondary());

  QRectF line = parts.bottom;
  painter.setPen(Qt::NoPen);
  painter.setBrush(tint(fields.provider));
  painter.drawEllipse(QRectF(line.left(), line.center().y() - 3, 6, 6));
  // From here the left edge of `line` moves right past each drawn piece while its right edge stays
  // put, so its width is the room still free.
  line.setLeft(line.left() + 6 + 5);
  if (!fields.provider.isEmpty()) {
    const QString provider = OutsideText::display(fields.provider);
    // A long provider name is capped at the free room and cut there, which leaves no width for the
    // detail; the check before the last draw then skips it.
    const qreal width = qMin(line.width(), QFontMetricsF(providerFont()).horizontalAdvance(provider));
    drawLine(painter, QRectF(line.left(), line.top(), width, line.height()), provider, providerFont(),
             Theme::textTertiary());
    line.setLeft(line.left() + width + 5);
    const QString dot = QStringLiteral("·");
    const qreal dotWidth = QFontMetricsF(bottomFont()).horizontalAdvance(dot);
    drawLine(painter, QRectF(line.left(), line.top(), dotWidth + 1, line.height()), dot, bottomFont(),
             Theme::textTertiary());
    line.setLeft(line.left() + dotWidth + 5);
  }
  if (line.width() > 0) drawLine(painter, line, fields.detail, bottomFont(), Theme::textTertiary());
  painter.restore();
}

}  // namespace ChatCard
