/*
 * Checks the small widgets that views share: signature badges, pills, the horizontal scroll area
 * and the process icon. Badge and pill rules are tested through static functions that return text
 * or sizes, and then through built widgets, so that the two can't drift apart. The scroll area is
 * shown and given its events before it is measured, and the icon is judged by its rendered pixels.
 */
#include <QScrollBar>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTextDocument>
#include <QtMath>

#include "views/kit/Fonts.h"
#include "views/kit/HorizontalOverflow.h"
#include "views/kit/PillLabel.h"
#include "views/kit/ProcessIcon.h"
#include "views/kit/SignatureBadge.h"
#include "views/kit/SigningKindColor.h"
#include "platform/OSRelease.h"
#include "views/kit/Theme.h"

namespace {

// Fills in the kind and team and leaves the rest at its defaults, so a test sets the package
// fields by hand when the wording depends on them.
SignatureInfo signature(SigningKind kind, std::optional<QString> team = std::nullopt) {
  SignatureInfo info;
  info.kind = kind;
  info.teamID = std::move(team);
  return info;
}

// The symbol depends on the kind alone, while label and tooltip also draw on the team, package and
// store fields. The tooltip is a description, followed by " · " and a detail when there is one.
TEST(SignatureBadge, LabelsSymbolsAndTooltips) {
  struct Case {
    SignatureInfo signature;
    QString symbol;
    QString label;
    QString toolTip;
  };
  const QString team = QStringLiteral("Q7XK2M9PLA");
  // The system vendor here is the distribution.
  const QString vendor = OSRelease::distributionName();
  SignatureInfo packaged = signature(SigningKind::apple);
  packaged.identifier = QStringLiteral("coreutils");
  packaged.packageVersion = QStringLiteral("9.1-1");
  // The error is set but must not reach the tooltip, which is expected to be "Unknown · vim". With
  // no version the identifier stands alone, without a trailing space.
  SignatureInfo changed = signature(SigningKind::unknown);
  changed.identifier = QStringLiteral("vim");
  changed.error = QStringLiteral("The file differs from the one its package vim installed.");
  // Team, identifier and version are all set here, and the expected tooltip names the team and not
  // "vendortool 1.0": the team wins over the package as the detail.
  SignatureInfo thirdParty = signature(SigningKind::developerID, QStringLiteral("Example Vendor"));
  thirdParty.authorities = {QStringLiteral("Example Vendor")};
  thirdParty.identifier = QStringLiteral("vendortool");
  thirdParty.packageVersion = QStringLiteral("1.0");
  SignatureInfo local = signature(SigningKind::development);
  local.identifier = QStringLiteral("tool");
  local.packageVersion = QStringLiteral("4.0");
  // A store name replaces "App Store" in both label and tooltip. The team "flathub" is the detail,
  // so the identifier doesn't appear.
  SignatureInfo flatpak = signature(SigningKind::appStore, QStringLiteral("flathub"));
  flatpak.authorities = {QStringLiteral("flathub")};
  flatpak.store = QStringLiteral("Flatpak");
  flatpak.identifier = QStringLiteral("org.example.App");
  const Case cases[] = {
      {signature(SigningKind::apple), "apple.logo", vendor, "Distribution package"},
      {signature(SigningKind::apple, team), "apple.logo", vendor, "Distribution package · Q7XK2M9PLA"},
      {signature(SigningKind::appStore), "bag", "App Store", "App Store"},
      {signature(SigningKind::developerID), "checkmark.shield", "Developer ID", "Developer ID"},
      {signature(SigningKind::developerID, team), "checkmark.shield", "Q7XK2M9PLA", "Developer ID · Q7XK2M9PLA"},
      {signature(SigningKind::development, team), "checkmark.shield", "Development", "Development · Q7XK2M9PLA"},
      {signature(SigningKind::adhoc), "exclamationmark.triangle", "Ad-hoc", "Ad-hoc"},
      {signature(SigningKind::unsigned_), "shield.slash", "No package", "No package"},
      {signature(SigningKind::unknown), "questionmark.circle", "Unknown", "Unknown"},
      {packaged, "apple.logo", vendor, "Distribution package · coreutils 9.1-1"},
      {changed, "questionmark.circle", "Unknown", "Unknown · vim"},
      // What apt says of a verified package, and the stores.
      {thirdParty, "checkmark.shield", "Example Vendor", "Third-party package · Example Vendor"},
      {local, "checkmark.shield", "Local package", "Local package · tool 4.0"},
      {flatpak, "bag", "Flatpak", "Flatpak · flathub"},
  };
  for (const Case& c : cases) {
    // The tooltips differ from row to row, so one is enough to identify a failing case.
    SCOPED_TRACE(c.toolTip.toStdString());
    EXPECT_EQ(SignatureBadge::symbolName(c.signature.kind), c.symbol);
    EXPECT_EQ(SignatureBadge::shortLabel(c.signature), c.label);
    EXPECT_EQ(SignatureBadge::toolTipText(c.signature), c.toolTip);
    const SignatureBadge badge(c.signature);
    EXPECT_EQ(badge.toolTip(), c.toolTip);
  }
}

TEST(SignatureBadge, UnreadSignatureShowsAnEllipsisWithoutTooltip) {
  const SignatureBadge badge(std::nullopt);
  EXPECT_TRUE(badge.toolTip().isEmpty());
  EXPECT_TRUE(SignatureBadge::toolTipText(std::nullopt).isEmpty());
  // Measured with the badge's own font, so the expected width is exactly the ellipsis, rounded up,
  // with no room for a symbol or padding.
  const QFontMetricsF metrics(badge.font());
  EXPECT_EQ(badge.sizeHint().width(), qCeil(metrics.horizontalAdvance(QStringLiteral("…"))));
}

// Qt tooltips render text that looks like HTML. Reading the tooltip back through a document proves
// the tags were escaped: unescaped, "<b>X</b>" would come out as a bold "X".
TEST(SignatureBadge, AnIdentifierThatLooksLikeMarkupStaysText) {
  const SignatureBadge badge(signature(SigningKind::developerID, QStringLiteral("<b>X</b>")));
  QTextDocument shown;
  shown.setHtml(badge.toolTip());
  EXPECT_EQ(shown.toPlainText(), QStringLiteral("Developer ID · <b>X</b>"));
}

TEST(SignatureBadge, TheSignatureChangesTheBadge) {
  SignatureBadge badge(std::nullopt);
  // Taken before setSignature, because the size hint must grow once "No package" replaces the
  // ellipsis.
  const int unreadWidth = badge.sizeHint().width();
  badge.setSignature(signature(SigningKind::unsigned_));
  EXPECT_EQ(badge.toolTip(), QStringLiteral("No package"));
  EXPECT_GT(badge.sizeHint().width(), unreadWidth);
}

TEST(Pills, TextsAndColours) {
  EXPECT_EQ(LivePillLabel::textFor(true, QStringLiteral("1s")), QStringLiteral("Live · 1s"));
  // An empty interval keeps the separator and its trailing space; the paused text drops the
  // interval altogether.
  EXPECT_EQ(LivePillLabel::textFor(true, QString()), QStringLiteral("Live · "));
  EXPECT_EQ(LivePillLabel::textFor(false, QStringLiteral("1s")), QStringLiteral("Paused"));

  LivePillLabel live(true, QStringLiteral("5s"));
  EXPECT_EQ(live.text(), QStringLiteral("Live · 5s"));
  EXPECT_EQ(live.look().foreground, Theme::accent());
  EXPECT_EQ(live.look().fill, Theme::accentDim());
  // Alpha 0 means no visible border while live; the paused look below gains a stroke.
  EXPECT_EQ(live.look().border.alpha(), 0);

  // The same interval is passed again to show that the paused pill ignores it, and that one widget
  // changes both text and colours in place.
  live.setState(false, QStringLiteral("5s"));
  EXPECT_EQ(live.text(), QStringLiteral("Paused"));
  EXPECT_EQ(live.look().foreground, Theme::textTertiary());
  EXPECT_EQ(live.look().fill, Theme::bgElevated());
  EXPECT_EQ(live.look().border, Theme::stroke());

  const RootPillLabel root;
  EXPECT_EQ(root.text(), QStringLiteral("ROOT"));
  EXPECT_EQ(root.look().foreground, Theme::danger());
  EXPECT_EQ(root.look().fill, Theme::dangerFill());
  EXPECT_EQ(root.look().border, Theme::dangerStroke());
}

TEST(Pills, InsetsAroundTheDotAndText) {
  const QString text = QStringLiteral("Live · 1s");
  const QSize size = PillLabel::idealSize(text);
  // Rebuilds the pill's font, 11 pixels and demi-bold. The widths below match only while both
  // agree.
  QFont font = QGuiApplication::font();
  Fonts::setPixelSize(font, 11);
  font.setWeight(QFont::DemiBold);
  const QFontMetricsF metrics(font);
  // From left to right: inset 9, dot 6, gap 6, the text, inset 9. That is 30 plus the text,
  // rounded up once at the end.
  EXPECT_EQ(size.width(), qCeil(9 + 6 + 6 + metrics.horizontalAdvance(text) + 9));
  EXPECT_EQ(size.height(), qCeil(4 + metrics.height() + 4));
  // A pill with the dot and one showing "ROOT" must be equally high to line up in a row.
  EXPECT_EQ(LivePillLabel(true, QString()).sizeHint().height(), RootPillLabel().sizeHint().height());
}

TEST(HorizontalOverflow, FillsWideAreasAndScrollsNarrowOnes) {
  struct Case {
    int offered;
    int contentWidth;
    int scrollRange;
  };
  // Content is never narrower than 970. Offered 800, it stays at 970 and scrolls by 970 - 800 =
  // 170; at exactly 970 there is nothing to scroll.
  const Case cases[] = {{1200, 1200, 0}, {800, 970, 170}, {970, 970, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offered);
    auto* content = new QWidget;
    HorizontalOverflow area(content, 970);
    area.resize(c.offered, 400);
    // A hidden widget gets its resize event when it is shown, so sizes read before the events are
    // processed could be stale.
    area.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(content->width(), c.contentWidth);
    EXPECT_EQ(area.horizontalScrollBar()->maximum(), c.scrollRange);
    // The content takes the viewport's height, so nothing is left to scroll vertically.
    EXPECT_EQ(content->height(), area.viewport()->height());
  }
}

TEST(HorizontalOverflow, FollowsTheOfferedWidth) {
  auto* content = new QWidget;
  HorizontalOverflow* area = horizontalOverflow(content, 970);
  area->resize(1200, 300);
  area->show();
  QCoreApplication::processEvents();
  EXPECT_EQ(content->width(), 1200);
  area->resize(800, 300);
  QCoreApplication::processEvents();
  EXPECT_EQ(content->width(), 970);
  EXPECT_EQ(area->horizontalScrollBar()->maximum(), 170);
  // Widening again after the scrolled state shows that the minimum width doesn't stick: the
  // content returns to the offered 1000 and the range to 0.
  area->resize(1000, 300);
  QCoreApplication::processEvents();
  EXPECT_EQ(content->width(), 1000);
  EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0);
  delete area;
}

TEST(ProcessIcon, TakesItsSquareAndDrawsAnIconWithoutAPath) {
  // Only a pid is set, so the icon has no executable path to work from and must still draw
  // something.
  ProcessEntry entry;
  entry.pid = 7;
  ProcessIcon icon(entry, 15, 4);
  EXPECT_EQ(icon.size(), QSize(15, 15));
  const QImage image = icon.grab().toImage();
  int drawn = 0;
  for (int y = 0; y < image.height(); ++y) {
    // Counts pixels that aren't fully transparent. The loops use the image's own size, which
    // exceeds 15 by 15 on a scaled screen.
    for (int x = 0; x < image.width(); ++x) drawn += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
  }
  EXPECT_GT(drawn, 20);
  // The rounded corner is clipped away.
  EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
}

}  // namespace
