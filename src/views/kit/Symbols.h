#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

// System symbols by their names ("checkmark.shield", "arrow.clockwise", …): an icon of
// the installed icon theme where it has a fitting one, otherwise a shape painted here.
// Every image is a single-colour glyph tinted with the requested colour. GUI thread only.
namespace Symbols {

// Makes the freedesktop icon folders searchable (the offscreen platform adds none)
// and falls back to Adwaita, which scripts/setup installs. Called on first use.
void ensureIconTheme();

// The theme icon a symbol is drawn from; empty when it is painted.
QString themeIconName(const QString& symbol);

// Every symbol name with a dedicated image (the rest get a neutral painted glyph).
QStringList knownSymbols();

// Side of the square a symbol takes at a font size, so it lines up with text of that size.
int boxSize(qreal fontSize);

// The symbol tinted with `tint`, boxSize(fontSize) logical pixels square. Cached.
QPixmap pixmap(const QString& symbol, const QColor& tint, qreal fontSize, qreal devicePixelRatio = 1.0);

// The same as an icon with 1x and 2x images, for buttons and menus.
QIcon icon(const QString& symbol, const QColor& tint, qreal fontSize);

// Draws the symbol centred in `box` at the painter's device pixel ratio.
void paint(QPainter& painter, const QRectF& box, const QString& symbol, const QColor& tint, qreal fontSize);

// Any image recoloured to one colour, keeping its shape (its alpha).
QPixmap tinted(const QPixmap& source, const QColor& tint);

}  // namespace Symbols
