/*
 * Builds fonts from Qt's application or fixed-pitch font, with setPixelSize() choosing between
 * whole pixels and a point size.
 */
#include "views/kit/Fonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace {

qreal logicalDpi() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
  // The fallback keeps the divisor in setPixelSize() above zero.
  return dpi > 0 ? dpi : 96.0;
}

}  // namespace

void Fonts::setPixelSize(QFont& font, qreal pixelSize) {
  if (std::abs(pixelSize - std::round(pixelSize)) < 0.001) {
    font.setPixelSize(static_cast<int>(std::round(pixelSize)));
  } else {
    // At 96 dpi, 12.5 px becomes 12.5 * 72 / 96 = 9.375 pt.
    font.setPointSizeF(pixelSize * 72.0 / logicalDpi());
  }
}

QFont Fonts::system(qreal pixelSize, QFont::Weight weight) {
  QFont font = QGuiApplication::font();
  setPixelSize(font, pixelSize);
  font.setWeight(weight);
  return font;
}

QFont Fonts::monospaced(qreal pixelSize, QFont::Weight weight) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setStyleHint(QFont::Monospace);
  setPixelSize(font, pixelSize);
  font.setWeight(weight);
  return font;
}
