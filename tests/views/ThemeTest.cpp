/*
 * Pins the theme's colours to their exact numbers, then checks that the signing kinds and the dark
 * palette take theirs from the theme. The first test is the only one with literal values, so a
 * deliberate change of a colour needs an edit in that table alone, while the others compare one
 * accessor with another.
 */
#include <QPalette>

#include "views/kit/AppStyle.h"
#include "views/kit/SigningKindColor.h"
#include "views/kit/Theme.h"

namespace {

// Holds the accessor itself and not its colour, so that the test can call it repeatedly and
// compare addresses.
struct ColourCase {
  const char* name;
  const QColor& (*colour)();
  int red, green, blue;
  double opacity;
};

TEST(Theme, EveryColourHasItsComponentsAndOpacity) {
  const ColourCase cases[] = {
      {"bgApp", Theme::bgApp, 15, 17, 19, 1},
      {"bgPanel", Theme::bgPanel, 23, 25, 28, 1},
      {"bgElevated", Theme::bgElevated, 30, 33, 37, 1},
      {"bgRowAlt", Theme::bgRowAlt, 20, 22, 25, 1},
      {"stroke", Theme::stroke, 40, 44, 49, 1},
      {"textPrimary", Theme::textPrimary, 236, 238, 240, 1},
      {"textSecondary", Theme::textSecondary, 150, 157, 166, 1},
      {"textTertiary", Theme::textTertiary, 106, 113, 120, 1},
      {"accent", Theme::accent, 53, 208, 127, 1},
      {"accentDim", Theme::accentDim, 53, 208, 127, 0.13},
      {"accentStroke", Theme::accentStroke, 53, 208, 127, 0.25},
      {"warn", Theme::warn, 232, 163, 61, 1},
      {"warnDim", Theme::warnDim, 232, 163, 61, 0.13},
      {"warnStroke", Theme::warnStroke, 232, 163, 61, 0.25},
      {"danger", Theme::danger, 255, 95, 87, 1},
      {"dangerDim", Theme::dangerDim, 255, 95, 87, 0.13},
      {"dangerFill", Theme::dangerFill, 255, 95, 87, 0.08},
      {"dangerStroke", Theme::dangerStroke, 255, 95, 87, 0.25},
      {"info", Theme::info, 76, 154, 255, 1},
      {"infoDim", Theme::infoDim, 76, 154, 255, 0.13},
  };
  for (const ColourCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QColor colour = c.colour();
    // Asked first, since a colour kept in another model would be converted when its red, green and
    // blue are read.
    EXPECT_EQ(colour.spec(), QColor::Rgb);
    EXPECT_EQ(colour.red(), c.red);
    EXPECT_EQ(colour.green(), c.green);
    EXPECT_EQ(colour.blue(), c.blue);
    // Opacity is stored in 16 bits: 0.13 of 65535 is 8519.55, which has to be rounded, so one step
    // of difference is allowed.
    EXPECT_NEAR(colour.alphaF(), c.opacity, 1.0 / 65535);
    EXPECT_EQ(&c.colour(), &c.colour());  // one constant, the same on every read
  }
}

TEST(Theme, SigningKindColours) {
  // Several kinds share a colour, so colour alone does not tell them apart.
  const std::pair<SigningKind, QColor> cases[] = {
      {SigningKind::apple, Theme::textSecondary()}, {SigningKind::appStore, Theme::info()},
      {SigningKind::developerID, Theme::accent()},  {SigningKind::development, Theme::accent()},
      {SigningKind::adhoc, Theme::warn()},          {SigningKind::unsigned_, Theme::info()},
      {SigningKind::unknown, Theme::textTertiary()},
  };
  for (const auto& [kind, expected] : cases) {
    SCOPED_TRACE(toRaw(kind).toStdString());
    // Comparing whole colours includes the opacity, so a dim variant of the right hue would fail.
    EXPECT_EQ(color(kind), expected);
  }
}

TEST(Theme, DarkPaletteIsBuiltFromTheTheme) {
  // Each role is read with its group, because active and disabled widgets can have different
  // colours for the same role.
  const QPalette palette = AppStyle::darkPalette();
  EXPECT_EQ(palette.color(QPalette::Active, QPalette::Window), Theme::bgApp());
  EXPECT_EQ(palette.color(QPalette::Active, QPalette::WindowText), Theme::textPrimary());
  EXPECT_EQ(palette.color(QPalette::Active, QPalette::Base), Theme::bgPanel());
  EXPECT_EQ(palette.color(QPalette::Active, QPalette::AlternateBase), Theme::bgRowAlt());
  // Disabled text is the one role checked outside the active group.
  EXPECT_EQ(palette.color(QPalette::Disabled, QPalette::Text), Theme::textTertiary());
}

}  // namespace
