/*
 * Checks the small pieces an empty-state view is built from: the wrapping layout, the key and
 * value label, the button style and the icon tile. Layout tests feed fixed-size boxes to
 * FlowLayout through the Flow helper and read back their rectangles, so the expected geometry is
 * plain arithmetic. Text and button tests compute the expected size from font metrics at run time,
 * because glyph widths depend on the fonts of the machine. Colours are read from pixels of grabbed
 * widgets.
 */
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPushButton>
#include <QtMath>

#include "views/kit/EmptyStateButtonStyle.h"
#include "views/kit/FlowLayout.h"
#include "views/kit/Fonts.h"
#include "views/kit/IconTile.h"
#include "views/kit/Symbols.h"
#include "views/kit/Theme.h"
#include "views/kit/TokenText.h"

namespace {

// A container with a FlowLayout of fixed-size boxes; the layout is driven by hand.
struct Flow {
  // Must stand before layout: members are initialised in declaration order, and the layout's
  // initialiser passes this widget's address as its parent. The boxes are children of the
  // container too, so nothing here is deleted by hand.
  QWidget container;
  FlowLayout* layout;
  QList<QWidget*> boxes;

  explicit Flow(const QList<QSize>& sizes, int spacing = 10, int lineSpacing = 8)
      : layout(new FlowLayout(spacing, lineSpacing, &container)) {
    for (const QSize& size : sizes) {
      auto* box = new QWidget(&container);
      box->setFixedSize(size);
      layout->addWidget(box);
      boxes << box;
    }
  }

  // Sets the geometry directly, so no window or event loop is needed. The rectangles come back in
  // the order in which the boxes were added.
  QList<QRect> place(int width, int height = 400) {
    layout->setGeometry(QRect(0, 0, width, height));
    QList<QRect> rects;
    for (QWidget* box : boxes) rects << box->geometry();
    return rects;
  }
};

TEST(FlowLayout, GeometryTable) {
  struct Case {
    const char* what;
    QList<QSize> sizes;
    int width;
    QList<QRect> placed;
    // The width of the widest line, not the width offered: 51 when 100 is offered but the widest
    // line holds one box of 51.
    QSize wanted;  // for the same width
  };
  const Case cases[] = {
      {"exact fit stays on the line: 40 + 10 + 50 = 100",
       {{40, 20}, {50, 20}, {30, 20}},
       100,
       {{0, 0, 40, 20}, {50, 0, 50, 20}, {35, 28, 30, 20}},
       {100, 48}},
      {"one pixel short wraps",
       {{40, 20}, {51, 20}},
       100,
       {{30, 0, 40, 20}, {25, 28, 51, 20}},
       {51, 48}},
      {"an oversized item gets its own line, uncompressed and centred",
       {{30, 20}, {160, 20}, {30, 20}},
       100,
       {{35, 0, 30, 20}, {-30, 28, 160, 20}, {35, 56, 30, 20}},
       {160, 76}},
      {"width 0 puts every item on a line of its own",
       {{30, 10}, {50, 10}},
       0,
       {{-15, 0, 30, 10}, {-25, 18, 50, 10}},
       {50, 28}},
      {"heights 20, 30, 20 with line spacing 8",
       {{60, 20}, {60, 30}, {60, 20}},
       100,
       {{20, 0, 60, 20}, {20, 28, 60, 30}, {20, 66, 60, 20}},
       {60, 86}},
      {"items of different heights are centred in their line",
       {{40, 20}, {40, 30}},
       200,
       {{55, 5, 40, 20}, {105, 0, 40, 30}},
       {90, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Flow flow(c.sizes);
    EXPECT_EQ(flow.place(c.width), c.placed);
    EXPECT_EQ(flow.layout->sizeThatFits(c.width), c.wanted);
    EXPECT_EQ(flow.layout->heightForWidth(c.width), c.wanted.height());
  }
}

TEST(FlowLayout, OpenWidthIsOneLine) {
  Flow flow({{40, 20}, {50, 30}, {30, 10}});
  // No width means no limit, so nothing wraps and the height is that of the tallest box.
  EXPECT_EQ(flow.layout->sizeThatFits(std::nullopt), QSize(40 + 10 + 50 + 10 + 30, 30));
  EXPECT_EQ(flow.layout->sizeHint(), QSize(140, 30));
  EXPECT_EQ(flow.layout->lines(std::nullopt).size(), 1);
  // Wrapping can give a box its own line but cannot shrink it, so the widest box sets the minimum.
  EXPECT_EQ(flow.layout->minimumSize().width(), 50);
}

TEST(FlowLayout, NoItemsWantNothing) {
  Flow flow({});
  EXPECT_EQ(flow.layout->sizeThatFits(300), QSize(0, 0));
  EXPECT_EQ(flow.layout->sizeThatFits(std::nullopt), QSize(0, 0));
  EXPECT_TRUE(flow.layout->lines(300).isEmpty());
  flow.place(300);  // places nothing, does not fail
}

TEST(FlowLayout, MarginsAndHiddenItems) {
  Flow flow({{40, 20}, {40, 20}, {40, 20}});
  flow.layout->setContentsMargins(5, 6, 5, 6);
  // A hidden box takes neither room nor spacing. If it counted, the third box would wrap and the
  // height would be 6 + 20 + 8 + 20 + 6 = 60.
  flow.boxes[1]->hide();
  EXPECT_EQ(flow.layout->heightForWidth(100), 6 + 20 + 6);
  const QList<QRect> placed = flow.place(100);
  // 40 + 10 + 40 fills the 90 inside the margins exactly.
  EXPECT_EQ(placed[0], QRect(5, 6, 40, 20));
  EXPECT_EQ(placed[2], QRect(55, 6, 40, 20));
}

TEST(FlowLayout, AContainerGetsTheHeightOfItsLines) {
  Flow flow({{100, 20}, {100, 20}, {100, 20}});
  // Two boxes take 100 + 10 + 100 = 210 of the 220, so the third wraps to y = 20 + 8 = 28 and is
  // centred at x = (220 - 100) / 2 = 60.
  flow.container.resize(220, 10);
  flow.container.show();
  // Here Qt itself activates the layout, unlike the tests that call place().
  QCoreApplication::processEvents();
  EXPECT_TRUE(flow.layout->hasHeightForWidth());
  EXPECT_EQ(flow.layout->heightForWidth(220), 48);
  EXPECT_EQ(flow.boxes[2]->geometry(), QRect(60, 28, 100, 20));
}

TEST(TokenText, KeyAndValueWidths) {
  const QFontMetricsF bold(Fonts::monospaced(11.5, QFont::Bold));
  const QFontMetricsF regular(Fonts::monospaced(11.5));
  const TokenText keyOnly(QStringLiteral("port:"), QString(), 11.5, true);
  EXPECT_EQ(keyOnly.sizeHint().width(), qCeil(bold.horizontalAdvance(QStringLiteral("port:"))));
  const TokenText both(QStringLiteral("port:"), QStringLiteral("3000"), 11.5, false);
  // Measured as one string: there is no gap between key and value. Rounding up keeps a fractional
  // advance from being cut off.
  EXPECT_EQ(both.sizeHint().width(), qCeil(regular.horizontalAdvance(QStringLiteral("port:3000"))));
  EXPECT_EQ(both.sizeHint().height(), qCeil(regular.height()));
}

TEST(TokenText, UserTextStaysOnOneLineAndIsNeverMarkup) {
  const TokenText token(QStringLiteral("name:"), QStringLiteral("<b>a\nb</b>"), 12, false);
  // The line break becomes a space and the tags stay as characters, so the width below counts them
  // as text.
  EXPECT_EQ(token.value(), QStringLiteral("<b>a b</b>"));
  const QFontMetricsF metrics(Fonts::monospaced(12));
  EXPECT_EQ(token.sizeHint().height(), qCeil(metrics.height()));
  EXPECT_EQ(token.sizeHint().width(), qCeil(metrics.horizontalAdvance(QStringLiteral("name:<b>a b</b>"))));
}

TEST(EmptyStateButtonStyle, PrimaryAndSecondaryHaveTheSameSize) {
  QPushButton primary(QStringLiteral("Clear Search"));
  QPushButton secondary(QStringLiteral("Clear Search"));
  EmptyStateButtonStyle::apply(&primary, true);
  EmptyStateButtonStyle::apply(&secondary, false);
  const QFontMetricsF metrics(Fonts::system(12.5, QFont::DemiBold));
  // The 24 is added to the text width for both styles, so the secondary button's border must not
  // make it larger.
  const QSize expected(qCeil(metrics.horizontalAdvance(QStringLiteral("Clear Search"))) + 24, 28);
  EXPECT_EQ(primary.sizeHint(), expected);
  EXPECT_EQ(secondary.sizeHint(), expected);

  QPushButton withIcon(QStringLiteral("Show them"));
  withIcon.setIcon(Symbols::icon(QStringLiteral("eye"), Theme::textPrimary(), 12.5));
  EmptyStateButtonStyle::apply(&withIcon, true);
  EXPECT_EQ(withIcon.sizeHint().width(),
            qCeil(metrics.horizontalAdvance(QStringLiteral("Show them"))) + Symbols::boxSize(12.5) + 6 + 24);
}

TEST(EmptyStateButtonStyle, FillsAndBorders) {
  QPushButton primary(QStringLiteral("Go"));
  QPushButton secondary(QStringLiteral("Go"));
  EmptyStateButtonStyle::apply(&primary, true);
  EmptyStateButtonStyle::apply(&secondary, false);
  primary.resize(80, 28);
  secondary.resize(80, 28);
  // grab() paints a widget that was never shown. The point (8, 4) is clear of the edge and of the
  // short label, so it reads the plain fill.
  const QImage p = primary.grab().toImage();
  const QImage s = secondary.grab().toImage();
  EXPECT_EQ(p.pixelColor(8, 4).rgb(), Theme::accent().rgb());
  EXPECT_EQ(s.pixelColor(8, 4).rgb(), Theme::bgElevated().rgb());
  // The secondary border is the stroke colour on the straight top edge; the primary has none.
  EXPECT_EQ(s.pixelColor(40, 0).rgb(), Theme::stroke().rgb());
  EXPECT_EQ(p.pixelColor(40, 0).rgb(), Theme::accent().rgb());
}

TEST(IconTile, IsAFixedSquare) {
  const IconTile tile(QStringLiteral("magnifyingglass"), Theme::textSecondary(), Theme::bgPanel(), Theme::stroke());
  EXPECT_EQ(tile.size(), QSize(44, 44));
  EXPECT_EQ(tile.sizeHint(), QSize(44, 44));
  EXPECT_EQ(tile.symbol(), QStringLiteral("magnifyingglass"));
}

}  // namespace
