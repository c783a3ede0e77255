/*
 * Builds the palette's colours from RGB components and an opacity, and hands them out by
 * reference. A macro turns each entry into a function with its own static colour, so the
 * references stay valid while the program runs and callers share one object per name.
 */
#include "views/kit/Theme.h"

namespace {

// Channels run from 0 to 255, the opacity from 0 to 1.
QColor srgb(int red, int green, int blue, double opacity = 1.0) {
  QColor colour = QColor::fromRgb(red, green, blue);
  colour.setAlphaF(static_cast<float>(opacity));
  return colour;
}

}  // namespace

// Each colour is built on its first read and kept.
#define QUORVANE_THEME_COLOUR(name, r, g, b, a) \
  const QColor& Theme::name() {                 \
    static const QColor colour = srgb(r, g, b, a); \
    return colour;                              \
  }

// The Dim, Fill and Stroke variants repeat the channels of their base colour, so a change to
// accent, warn, danger or info has to be made in each variant too.
QUORVANE_THEME_COLOUR(bgApp, 15, 17, 19, 1)
QUORVANE_THEME_COLOUR(bgPanel, 23, 25, 28, 1)
QUORVANE_THEME_COLOUR(bgElevated, 30, 33, 37, 1)
QUORVANE_THEME_COLOUR(bgRowAlt, 20, 22, 25, 1)
QUORVANE_THEME_COLOUR(stroke, 40, 44, 49, 1)
QUORVANE_THEME_COLOUR(textPrimary, 236, 238, 240, 1)
QUORVANE_THEME_COLOUR(textSecondary, 150, 157, 166, 1)
QUORVANE_THEME_COLOUR(textTertiary, 106, 113, 120, 1)
QUORVANE_THEME_COLOUR(accent, 53, 208, 127, 1)
QUORVANE_THEME_COLOUR(accentDim, 53, 208, 127, 0.13)
QUORVANE_THEME_COLOUR(accentStroke, 53, 208, 127, 0.25)
QUORVANE_THEME_COLOUR(warn, 232, 163, 61, 1)
QUORVANE_THEME_COLOUR(warnDim, 232, 163, 61, 0.13)
QUORVANE_THEME_COLOUR(warnStroke, 232, 163, 61, 0.25)
QUORVANE_THEME_COLOUR(danger, 255, 95, 87, 1)
QUORVANE_THEME_COLOUR(dangerDim, 255, 95, 87, 0.13)
QUORVANE_THEME_COLOUR(dangerFill, 255, 95, 87, 0.08)
QUORVANE_THEME_COLOUR(dangerStroke, 255, 95, 87, 0.25)
QUORVANE_THEME_COLOUR(info, 76, 154, 255, 1)
QUORVANE_THEME_COLOUR(infoDim, 76, 154, 255, 0.13)

#undef QUORVANE_THEME_COLOUR

QColor Theme::withAlpha(QColor colour, qreal alpha) {
  // Works on a copy, so a palette colour passed in stays as it is. The opacity is replaced, not
  // multiplied: accentDim() at 0.5 gives 0.5.
  colour.setAlphaF(float(alpha));
  return colour;
}
