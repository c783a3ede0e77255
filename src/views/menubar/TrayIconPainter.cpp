/*
 * Draws the tray label as a set of square images and packs them into one icon. For each listed
 * size a plate is painted first, then either the symbol alone, the figure alone, or the symbol
 * above the figure, depending on the text and the pixel size. The figure's size and squeeze are
 * worked out by a separate function that takes its text measurement as a parameter, so it depends
 * on no font itself. Nothing is kept between calls.
 */
#include "views/menubar/TrayIconPainter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPixmap>
#include <algorithm>

#include "views/kit/Fonts.h"
#include "views/kit/Symbols.h"
#include "views/kit/Theme.h"

namespace TrayIconPainter {

namespace {

// Dark enough for a light panel, bordered for a dark one.
const QColor plateFill(28, 28, 30, 235);
const QColor plateBorder(255, 255, 255, 70);
const QColor plateText(242, 242, 244);

QFont figureFont(qreal pixelSize) {
  QFont font = Fonts::system(pixelSize, QFont::Bold);
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

// Measures with the same font that paint() draws with; a different weight here would make fit()
// choose sizes that overflow the plate.
qreal advanceOf(const QString& text, qreal pixelSize) {
  return QFontMetricsF(figureFont(pixelSize)).horizontalAdvance(text);
}

}  // namespace

QColor color(MenuBarLabelLook::Tint tint) {
  switch (tint) {
    case MenuBarLabelLook::Tint::standard: return plateText;
    case MenuBarLabelLook::Tint::danger: return Theme::danger();
    case MenuBarLabelLook::Tint::primary: return Theme::textPrimary();
  }
  return plateText;
}

Figure fit(const QString& text, qreal width, qreal height,
           const std::function<qreal(const QString&, qreal)>& advance) {
  // With height 20 and a text 40 wide, a box of 32 gives a stretch of 0.8 and keeps 20 px. A box
  // of 20 would need 0.5, so the stretch stops at 0.75 and the size falls to 20 * 20 / (40 * 0.75)
  // = 13.3 px. This takes a text's width to grow in proportion to its pixel size.
  auto sized = [&](const QString& t) {
    const qreal natural = advance(t, height);
    // A text without width is left as it is, which also keeps the division below away from zero.
    if (natural <= width || natural <= 0) return Figure{t, height, 1};
    const qreal stretch = std::max(kMinStretch, width / natural);
    return Figure{t, std::min(height, height * width / (natural * stretch)), stretch};
  };
  Figure figure = sized(text);
  // In the example above 13.3 is below 0.7 * 20 = 14, so a trailing "%" is dropped and the rest is
  // fitted afresh. A lone "%" is kept, as nothing would remain.
  if (text.endsWith(QLatin1Char('%')) && text.size() > 1 && figure.pixelSize < kPercentKeep * height)
    figure = sized(text.chopped(1));
  return figure;
}

QImage paint(const MenuBarLabelLook& look, int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);

  const qreal s = size;
  const qreal radius = s * 0.22;
  // Inset by half a pixel, so a border one pixel wide lies on whole pixels and is not cut at the
  // image's edge.
  const QRectF plate(0.5, 0.5, s - 1, s - 1);
  painter.setPen(QPen(look.tint == MenuBarLabelLook::Tint::danger ? Theme::danger() : plateBorder, std::max(1.0, s / 32)));
  painter.setBrush(plateFill);
  painter.drawRoundedRect(plate, radius, radius);

  const QColor ink = color(look.tint);
  const qreal pad = std::max(1.5, s / 12);
  const QRectF inner = plate.adjusted(pad, pad, -pad, -pad);
  if (look.text.isEmpty()) {
    const qreal side = inner.height() * 0.86;
    const QPixmap glyph = Symbols::pixmap(look.symbol, ink, side / 1.15, 1.0);
    painter.drawPixmap(QRectF(inner.center().x() - side / 2, inner.center().y() - side / 2, side, side), glyph,
                       QRectF(glyph.rect()));
    return image;
  }

  // Large icons hold the symbol above the figure; small ones only the figure.
  QRectF textBox = inner;
  // The size counts device pixels, so a 16 px icon painted at double density arrives here as 32
  // and holds both parts.
  if (size >= 32) {
    const qreal symbolSide = inner.height() * 0.38;
    const QPixmap glyph = Symbols::pixmap(look.symbol, ink, symbolSide / 1.15, 1.0);
    painter.drawPixmap(QRectF(inner.center().x() - symbolSide / 2, inner.top(), symbolSide, symbolSide), glyph,
                       QRectF(glyph.rect()));
    textBox.setTop(inner.top() + symbolSide);
  }
  const Figure figure = fit(look.text, textBox.width(), textBox.height() * 0.92, advanceOf);
  painter.setFont(figureFont(figure.pixelSize));
  painter.setPen(ink);
  // The squeeze is a transform about the box's centre, so the figure stays centred.
  painter.translate(textBox.center());
  painter.scale(figure.stretch, 1);
  painter.translate(-textBox.center());
  // The painter is already squeezed, so the box is widened by the inverse: at a stretch of 0.75 a
  // box 30 wide becomes 40 and lands on 30 again.
  const qreal wide = textBox.width() / figure.stretch;
  painter.drawText(QRectF(textBox.center().x() - wide / 2, textBox.top(), wide, textBox.height()),
                   Qt::AlignCenter | Qt::TextSingleLine, figure.text);
  return image;
}

QIcon icon(const MenuBarLabelLook& look) {
  QIcon result;
  for (int size : kSizes) {
    result.addPixmap(QPixmap::fromImage(paint(look, size)));
    QImage doubled = paint(look, size * 2);
    // Marks the image as the dense variant of the same logical size; without it a doubled 16 would
    // count as a plain 32.
    doubled.setDevicePixelRatio(2);
    result.addPixmap(QPixmap::fromImage(doubled));
  }
  return result;
}

}  // namespace TrayIconPainter
