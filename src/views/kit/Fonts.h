#pragma once

#include <QFont>

// The system font at a size in logical pixels (fractions allowed) and a weight;
// `monospaced` is the system's fixed-pitch font.
namespace Fonts {

QFont system(qreal pixelSize, QFont::Weight weight = QFont::Normal);
QFont monospaced(qreal pixelSize, QFont::Weight weight = QFont::Normal);

// Sets a pixel size on any font; QFont takes only whole pixels, so a fraction goes
// through the point size that gives the same pixels at the screen's logical DPI.
void setPixelSize(QFont& font, qreal pixelSize);

}  // namespace Fonts
