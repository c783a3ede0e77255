#include <QImage>
#include <QKeySequence>
#include <QSignalSpy>
#include <memory>

#include "views/kit/LinkButton.h"
#include "views/kit/Theme.h"

namespace {

const QString kFsi = QStringLiteral("\u2068");
const QString kPdi = QStringLiteral("\u2069");

// The lowest row of the link that holds ink, drawn at its own size hint.
int lowestInk(LinkButton& link) {
  link.resize(link.sizeHint());
  QImage image(link.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  link.render(&image, {}, {}, QWidget::DrawChildren);
  int lowest = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > 60) lowest = y;
  return lowest;
}

// The title is drawn as written and isolated; the own suffix follows it; a reader gets the label
// unchanged; "&" makes no shortcut.
TEST(LinkButton, DrawsItsTitleExactlyAndIsolated) {
  struct Case {
    QString title;
    QString suffix;
    QString drawn;
  } const cases[] = {
      {QStringLiteral("my_child"), QStringLiteral(" (8554)"), kFsi + QStringLiteral("my_child") + kPdi + QStringLiteral(" (8554)")},
      {QStringLiteral("R&D"), QString(), kFsi + QStringLiteral("R&D") + kPdi},
      {QStringLiteral("&&x_&y"), QString(), kFsi + QStringLiteral("&&x_&y") + kPdi},
      {QStringLiteral("\u202Ehs.live"), QStringLiteral(" (17865)"),
       kFsi + QStringLiteral("\u2039U+202E\u203Ahs.live") + kPdi + QStringLiteral(" (17865)")},
      {QStringLiteral("\u05E2\u05D5\u05D1\u05D3_1"), QStringLiteral(" (2)"),
       kFsi + QStringLiteral("\u05E2\u05D5\u05D1\u05D3_1") + kPdi + QStringLiteral(" (2)")},
  };
  for (const Case& c : cases) {
    for (const bool quiet : {false, true}) {
      const auto link = quiet ? std::make_unique<LinkButton>(c.title, QStringLiteral("doc.on.doc"), Theme::textTertiary())
                              : std::make_unique<LinkButton>(c.title);
      link->setSuffix(c.suffix);
      EXPECT_EQ(link->displayText(), c.drawn) << c.title.toStdString();
      EXPECT_EQ(link->label(), c.title + c.suffix);
      EXPECT_EQ(link->accessibleName(), c.title + c.suffix);
      EXPECT_TRUE(link->shortcut().isEmpty()) << c.title.toStdString();
      EXPECT_TRUE(link->text().isEmpty());
    }
  }
}

// An underscore below the baseline is not cut off at the bottom, in either look, even when the
// isolating marks or a shown control pull in another font.
TEST(LinkButton, KeepsTheUnderscoreBelowItsBaseline) {
  // No other letter reaches below the baseline: the lowest ink is the underscore's.
  for (const QString& prefix : {QString(), QStringLiteral("\u202E")}) {
    LinkButton with(prefix + QStringLiteral("tail_all"));
    LinkButton without(prefix + QStringLiteral("tailXall"));
    const int withInk = lowestInk(with);
    ASSERT_GE(withInk, 0);
    EXPECT_GT(withInk, lowestInk(without));
    EXPECT_LT(withInk, with.height());

    LinkButton quietWith(prefix + QStringLiteral("tail_all"), QString(), Theme::info());
    LinkButton quietWithout(prefix + QStringLiteral("tailXall"), QString(), Theme::info());
    EXPECT_GT(lowestInk(quietWith), lowestInk(quietWithout));
  }
}

// A narrow link shortens its title, never its suffix, and keeps the isolation whole.
TEST(LinkButton, ElidesTheTitleAndKeepsTheSuffix) {
  LinkButton link(QStringLiteral("a_rather_long_process_name_for_a_narrow_pane"));
  link.setSuffix(QStringLiteral(" (8554)"));
  EXPECT_EQ(link.displayText(40), link.displayText());  // no elision asked for
  link.setElideMode(Qt::ElideMiddle);
  const QString whole = link.displayText();
  EXPECT_EQ(link.displayText(10000), whole);
  const QString narrow = link.displayText(link.sizeHint().width() / 2.0);
  EXPECT_TRUE(narrow.contains(QChar(0x2026)));
  EXPECT_TRUE(narrow.startsWith(kFsi));
  EXPECT_TRUE(narrow.endsWith(kPdi + QStringLiteral(" (8554)")));
  EXPECT_LT(link.minimumSizeHint().width(), link.sizeHint().width());
}

TEST(LinkButton, ClicksAndTellsReadersOfANewTitle) {
  LinkButton link(QStringLiteral("Copy"), QStringLiteral("doc.on.doc"), Theme::textTertiary());
  QSignalSpy clicked(&link, &QAbstractButton::clicked);
  link.click();
  EXPECT_EQ(clicked.count(), 1);
  const int before = link.sizeHint().width();
  link.setTitle(QStringLiteral("Copied to the clipboard"));
  EXPECT_EQ(link.accessibleName(), QStringLiteral("Copied to the clipboard"));
  EXPECT_GT(link.sizeHint().width(), before);
  EXPECT_EQ(link.focusPolicy(), Qt::TabFocus);
}

}  // namespace
