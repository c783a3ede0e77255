/*
 * Defines the settings colours and picks the fill that goes with a tint.
 */
#include "views/settings/SettingsTheme.h"

#include "views/kit/Theme.h"

namespace {

QColor rgba(int red, int green, int blue, int alpha) { return QColor(red, green, blue, alpha); }

}  // namespace

// Generates one accessor whose colour is a local static: it is built on the first call and lives
// until exit, so the returned reference stays valid.
#define QUORVANE_SETTINGS_COLOUR(name, r, g, b, a) \
  const QColor& SettingsTheme::name() {             \
    static const QColor colour = rgba(r, g, b, a);  \
    return colour;                                  \
  }

QUORVANE_SETTINGS_COLOUR(controlStroke, 58, 64, 71, 255)
QUORVANE_SETTINGS_COLOUR(controlOff, 51, 56, 62, 255)
QUORVANE_SETTINGS_COLOUR(knobOff, 201, 206, 212, 255)
QUORVANE_SETTINGS_COLOUR(onAccent, 15, 17, 19, 255)
QUORVANE_SETTINGS_COLOUR(accentDim, 53, 208, 127, 33)
QUORVANE_SETTINGS_COLOUR(warnDim, 232, 163, 61, 31)
QUORVANE_SETTINGS_COLOUR(dangerDim, 255, 95, 87, 20)
QUORVANE_SETTINGS_COLOUR(dangerStroke, 255, 95, 87, 64)

const QColor& SettingsTheme::tintedFill(const QColor& tint) {
  // Tints are compared by value, so a warn colour with a different alpha would fall through to the
  // accent fill.
  if (tint == Theme::warn()) return warnDim();
  if (tint == Theme::danger()) return dangerDim();
  return accentDim();
}
