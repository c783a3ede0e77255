/*
 * Checks the symbol images by their pixels and not against stored pictures. A helper measures how
 * much of an image is drawn and whether the drawn part has the asked colour, and the tests set
 * bounds on both. Further tests ask the icon theme for the mapped icons and make sure that an
 * unknown name still gives a picture of its own.
 */
#include <QIcon>
#include <QImage>

#include "views/kit/Symbols.h"
#include "views/kit/Theme.h"

namespace {

// Every symbol the main window's views name.
const QStringList& viewSymbols() {
  // A symbol newly used by a view has to be added here by hand, or these tests do not cover it.
  static const QStringList names = {
      "apple.logo", "bag", "checkmark.shield", "exclamationmark.triangle", "shield.slash", "questionmark.circle",
      "stop.circle", "xmark.octagon", "number", "doc.on.doc", "folder", "magnifyingglass", "xmark.circle.fill",
      "line.3.horizontal.decrease", "line.3.horizontal.decrease.circle", "arrow.clockwise", "sidebar.right", "cpu",
      "network", "exclamationmark.shield", "sparkles", "power", "eye", "xmark", "chevron.right", "chevron.down",
      "chevron.up", "arrow.up.right",
      "gearshape.2", "person.crop.circle", "trash", "checkmark", "play.circle", "tag",
  };
  return names;
}

// Share of the image's pixels that are drawn, and whether every drawn pixel has the tint's colour.
struct Coverage {
  double drawn = 0;
  bool onlyTint = true;
};

// A pixel counts as drawn from half opacity on, which leaves out the faint edges of smoothed
// shapes. An image of 20 by 20 with 40 such pixels gives 40 / 400 = 0.1. Without pixels the share
// would be zero divided by zero, so callers first assert that the pixmap is not null.
Coverage coverage(const QPixmap& pixmap, const QColor& tint) {
  const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
  int drawn = 0;
  Coverage result;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      if (pixel.alpha() < 128) continue;
      ++drawn;
      // Three steps per channel are allowed for rounding when a colour is stored multiplied by its
      // opacity and read back.
      if (std::abs(pixel.red() - tint.red()) > 3 || std::abs(pixel.green() - tint.green()) > 3 ||
          std::abs(pixel.blue() - tint.blue()) > 3) {
        result.onlyTint = false;
      }
    }
  }
  result.drawn = double(drawn) / (image.width() * image.height());
  return result;
}

TEST(Symbols, EveryViewSymbolHasItsOwnTintedImage) {
  const QStringList known = Symbols::knownSymbols();
  for (const QString& name : viewSymbols()) {
    SCOPED_TRACE(name.toStdString());
    EXPECT_TRUE(known.contains(name));
    for (qreal ratio : {1.0, 2.0}) {
      const QPixmap image = Symbols::pixmap(name, Theme::warn(), 13, ratio);
      ASSERT_FALSE(image.isNull());
      EXPECT_EQ(image.deviceIndependentSize().toSize(), QSize(Symbols::boxSize(13), Symbols::boxSize(13)));
      // At ratio 2 the pixmap has twice the pixels for the same logical size.
      EXPECT_EQ(image.width(), qRound(Symbols::boxSize(13) * ratio));
      const Coverage drawn = coverage(image, Theme::warn());
      EXPECT_GT(drawn.drawn, 0.03);
      EXPECT_LT(drawn.drawn, 0.9);
      EXPECT_TRUE(drawn.onlyTint);
    }
  }
}

TEST(Symbols, ThemeSymbolsComeFromTheInstalledIconTheme) {
  Symbols::ensureIconTheme();
  int fromTheme = 0;
  for (const QString& name : viewSymbols()) {
    const QString icon = Symbols::themeIconName(name);
    if (icon.isEmpty()) continue;
    ++fromTheme;
    EXPECT_TRUE(QIcon::hasThemeIcon(icon)) << name.toStdString() << " -> " << icon.toStdString();
  }
  // Names without a theme icon are skipped above, so without this floor the test would pass even
  // if none were mapped.
  EXPECT_GE(fromTheme, 10);
}

TEST(Symbols, AnUnknownNameIsPaintedNotLeftBlank) {
  const QPixmap image = Symbols::pixmap(QStringLiteral("no.such.symbol"), Theme::accent(), 18);
  ASSERT_FALSE(image.isNull());
  const Coverage drawn = coverage(image, Theme::accent());
  EXPECT_GT(drawn.drawn, 0.03);
  EXPECT_TRUE(drawn.onlyTint);
}

TEST(Symbols, DifferentSymbolsLookDifferent) {
  // All three share one tint and one size, so only the shape can make them differ.
  const QImage shield = Symbols::pixmap(QStringLiteral("checkmark.shield"), Qt::white, 16).toImage();
  const QImage slash = Symbols::pixmap(QStringLiteral("shield.slash"), Qt::white, 16).toImage();
  const QImage unknown = Symbols::pixmap(QStringLiteral("no.such.symbol"), Qt::white, 16).toImage();
  EXPECT_NE(shield, slash);
  EXPECT_NE(shield, unknown);
}

}  // namespace
