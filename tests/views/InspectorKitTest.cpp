/*
 * Checks the widgets an inspector is built from: folding cards, label and value rows, path rows,
 * wrapping text, action buttons, and the pane that swaps an empty state for a column. The fixture
 * tests give their cards a UserDefaults kept in a temporary folder, so a stored fold ends with its
 * test. Sizes that depend on the font are compared with one another, not with pixel counts. The
 * focus tests need an active window: they move the focus by mouse reason and by Tab, then compare
 * grabbed images to see whether a frame was drawn.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "platform/UserDefaults.h"
#include "views/inspector/DisclosureGroup.h"
#include "views/inspector/InspectorActionLabel.h"
#include "views/inspector/InspectorRow.h"
#include "views/inspector/InspectorSection.h"
#include "views/inspector/InspectorValue.h"
#include "views/inspector/PathRow.h"
#include "views/inspector/SelectableText.h"
#include "views/kit/Theme.h"
#include "views/main/IconButton.h"

namespace {

class InspectorKit : public ::testing::Test {
 protected:
  // Declared before defaults, whose initialiser calls folder.path(); being destroyed in the
  // reverse order, the folder also outlives the store that writes into it.
  QTemporaryDir folder;
  UserDefaults defaults{QStringLiteral("test.inspector"), folder.path()};
};

TEST_F(InspectorKit, ACardNeverFoldedIsOpenWithTheChevronDown) {
  InspectorSection section(QStringLiteral("Overview"), std::nullopt, nullptr, &defaults);
  section.addRow(new InspectorRow(QStringLiteral("User"), new InspectorValue(QStringLiteral("root (0)"))));
  EXPECT_FALSE(section.isCollapsed());
  EXPECT_FALSE(section.card()->isHidden());
  EXPECT_EQ(section.chevronAngle(), 90);
  EXPECT_EQ(section.header()->accessibleName(), QStringLiteral("Overview, expanded"));
  // Building and filling a card must not write its flag; a key exists only after somebody has
  // folded it.
  EXPECT_FALSE(defaults.contains(QStringLiteral("inspectorSectionCollapsed.Overview")));
}

TEST_F(InspectorKit, FoldingIsStoredUnderTheUnchangedTitleAndSharedByTitle) {
  InspectorSection first(QStringLiteral("Open Files"), QStringLiteral("3"), nullptr, &defaults);
  InspectorSection second(QStringLiteral("Open Files"), std::nullopt, nullptr, &defaults);
  InspectorSection other(QStringLiteral("Network"), std::nullopt, nullptr, &defaults);
  // Only the first card is clicked. The second has the same title, hence the same key, and must
  // follow without being touched or rebuilt.
  first.header()->click();

  EXPECT_EQ(defaults.object(QStringLiteral("inspectorSectionCollapsed.Open Files")), QVariant(true));
  for (InspectorSection* folded : {&first, &second}) {
    EXPECT_TRUE(folded->isCollapsed());
    EXPECT_TRUE(folded->card()->isHidden());
    // The chevron stands at 90 degrees when open and at 0 when folded.
    EXPECT_EQ(folded->chevronAngle(), 0);
    EXPECT_EQ(folded->header()->accessibleName(), QStringLiteral("Open Files, collapsed"));
  }
  EXPECT_FALSE(other.isCollapsed());
  EXPECT_FALSE(other.card()->isHidden());
  EXPECT_EQ(first.detail(), QStringLiteral("3"));

  // After a restart the flag is read back.
  defaults.synchronize();  // as at quit
  // A second store over the same suite name and folder plays the restarted program, so the first
  // one has to be synchronized before this one is made.
  UserDefaults again(QStringLiteral("test.inspector"), folder.path());
  InspectorSection later(QStringLiteral("Open Files"), std::nullopt, nullptr, &again);
  EXPECT_TRUE(later.isCollapsed());
  // The title goes into the key with its case kept, so "OPEN FILES" has no stored flag and opens.
  InspectorSection capitals(QStringLiteral("OPEN FILES"), std::nullopt, nullptr, &again);
  EXPECT_FALSE(capitals.isCollapsed());

  // The link works both ways: unfolding through the second card opens the first.
  second.header()->click();
  EXPECT_FALSE(first.isCollapsed());
  EXPECT_FALSE(first.card()->isHidden());
}

TEST_F(InspectorKit, AnUnreadableFlagCountsAsOpen) {
  // A list cannot be read as a yes or no, and the card then falls back to open rather than hiding
  // its rows.
  defaults.setObject(QVariantList{1, 2}, InspectorSection::defaultsKey(QStringLiteral("Executable")));
  InspectorSection section(QStringLiteral("Executable"), std::nullopt, nullptr, &defaults);
  EXPECT_FALSE(section.isCollapsed());
}

TEST(InspectorKitStandard, CardsUseTheStandardDefaults) {
  const QString key = InspectorSection::defaultsKey(QStringLiteral("Kit Test Card"));
  // The standard store is not confined to a temporary folder, so a value left by an interrupted
  // run is cleared first.
  UserDefaults::standard().removeObject(key);
  InspectorSection section(QStringLiteral("Kit Test Card"));
  section.setCollapsed(true);
  EXPECT_EQ(UserDefaults::standard().object(key), QVariant(true));
  // Removing the key tidies up and is a check as well: the live card has to notice that its flag
  // is gone and open again.
  UserDefaults::standard().removeObject(key);
  EXPECT_FALSE(section.isCollapsed());
}

TEST(InspectorKitRows, PathRowWithAndWithoutAPath) {
  PathRow missing(QStringLiteral("Path"), std::nullopt, QStringLiteral("Unknown"));
  EXPECT_EQ(missing.pathText()->text(), QStringLiteral("Unknown"));
  EXPECT_EQ(missing.pathText()->colour(), Theme::textTertiary());
  // Without a path there is nothing to reveal or copy, so the buttons are not made at all and the
  // accessors return null.
  EXPECT_EQ(missing.revealButton(), nullptr);
  EXPECT_EQ(missing.copyButton(), nullptr);

  // Other text goes on the clipboard first, so that the match after the click can only come from
  // the copy button.
  QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The slash inside "</b>" is a path separator too: the directory part ends in "/a folder/<b>x<"
  // and the file is named "b>". That is why the parent is taken from QFileInfo before mkpath.
  const QString path = dir.path() + QStringLiteral("/a folder/<b>x</b>");
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
  QFile made(path);
  ASSERT_TRUE(made.open(QIODevice::WriteOnly));
  made.close();
  PathRow present(QStringLiteral("Path"), path, QStringLiteral("Unknown"));
  EXPECT_EQ(present.pathText()->text(), path);
  // Had the path been taken for rich text, the tags would be missing from the plain text.
  EXPECT_EQ(present.pathText()->toPlainText(), path);
  EXPECT_EQ(present.pathText()->colour(), Theme::textPrimary());
  ASSERT_NE(present.revealButton(), nullptr);
  ASSERT_NE(present.copyButton(), nullptr);
  EXPECT_EQ(present.revealButton()->accessibleName(), QStringLiteral("Reveal in File Manager"));
  EXPECT_EQ(present.copyButton()->toolTip(), QStringLiteral("Copy path"));
  present.copyButton()->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), path);

  // A name that stands for no file here (memory-only code, a file gone) is copied, not revealed.
  for (const QString& nowhere : {QStringLiteral("/memfd:demo"), dir.path() + QStringLiteral("/gone")}) {
    PathRow absent(QStringLiteral("Path"), nowhere, QStringLiteral("Unknown"));
    EXPECT_EQ(absent.pathText()->text(), nowhere);
    EXPECT_EQ(absent.revealButton(), nullptr);
    ASSERT_NE(absent.copyButton(), nullptr);
  }
}

TEST(InspectorKitRows, LongValuesAndPathsWrapInsteadOfBeingCut) {
  // 1 + 8 * 28 = 225 characters without a single space, so wrapping at spaces alone could not fold
  // it.
  const QString path = QStringLiteral("/") + QString(QStringLiteral("averyveryverylongfoldername/")).repeated(8);
  PathRow row(QStringLiteral("Path"), path, QStringLiteral("—"));
  SelectableText* text = row.pathText();
  // The path fits one line at 4000 pixels, so this asks for more than three lines at 120.
  EXPECT_GT(text->heightForWidth(120), 3 * text->heightForWidth(4000));

  InspectorValue value(QStringLiteral("one two three four five six seven eight nine ten"), Theme::warn(), true);
  EXPECT_TRUE(value.isMono());
  EXPECT_EQ(value.colour(), Theme::warn());
  // alignment() carries the vertical flags as well, so they are masked off before the comparison.
  EXPECT_EQ(value.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  EXPECT_GT(value.heightForWidth(60), value.heightForWidth(2000));
  EXPECT_FALSE(value.textInteractionFlags() & Qt::TextEditable);
  EXPECT_TRUE(value.textInteractionFlags() & Qt::TextSelectableByMouse);

  InspectorValue plain(QStringLiteral("<i>not markup</i>"));
  EXPECT_FALSE(plain.isMono());
  EXPECT_EQ(plain.colour(), Theme::textPrimary());
  EXPECT_EQ(plain.toPlainText(), QStringLiteral("<i>not markup</i>"));
}

TEST(InspectorKitRows, RowPlacesTheValueAtTheRightEdge) {
  InspectorRow row(QStringLiteral("User"), new InspectorValue(QStringLiteral("root (0)")));
  // heightForWidth() is -1 for a widget without a height that depends on its width; 40 then serves
  // as the height.
  row.resize(320, row.heightForWidth(320) > 0 ? row.heightForWidth(320) : 40);
  row.show();
  EXPECT_EQ(row.label(), QStringLiteral("User"));
  const QRect value = row.value()->geometry();
  // QRect::right() is left + width - 1, so an inset of 14 in a row 320 wide puts the last pixel at
  // 305.
  EXPECT_EQ(value.right(), 320 - 14 - 1);
  EXPECT_EQ(value.top(), 9);
}

TEST(InspectorKitRows, ActionLabelHugsOrExpands) {
  InspectorActionLabel hugging(QStringLiteral("Terminate"), QStringLiteral("stop.circle"),
                               InspectorActionLabel::neutral());
  InspectorActionLabel wide(QStringLiteral("Terminate"), QStringLiteral("stop.circle"),
                            InspectorActionLabel::destructive(), true);
  // Hugs its content, and gives way in a pane too narrow for it (the title is then elided).
  EXPECT_EQ(hugging.sizePolicy().horizontalPolicy(), QSizePolicy::Maximum);
  // Under the Maximum policy a layout may shrink the button down to its minimum hint, which
  // therefore has to be the smaller one.
  EXPECT_LT(hugging.minimumSizeHint().width(), hugging.sizeHint().width());
  EXPECT_EQ(wide.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
  // Expanding changes the size policy only; the preferred size stays the same for the same title
  // and symbol.
  EXPECT_EQ(hugging.sizeHint(), wide.sizeHint());
  EXPECT_EQ(wide.colours().tint, Theme::danger());
  EXPECT_EQ(wide.colours().fill, Theme::dangerFill());
  EXPECT_EQ(wide.colours().border, Theme::dangerStroke());
  EXPECT_EQ(hugging.colours().fill, Theme::bgElevated());
  EXPECT_EQ(hugging.faceOpacity(), 1.0);
  hugging.setEnabled(false);
  EXPECT_EQ(hugging.faceOpacity(), 0.4);
}

}  // namespace

#include "views/inspector/DetailPane.h"
#include "views/kit/ContentUnavailableView.h"

namespace {

TEST(InspectorKitPane, EmptyStateOrColumn) {
  DetailPane pane;
  pane.resize(300, 400);
  pane.showEmpty(QStringLiteral("sidebar.right"), QStringLiteral("No Selection"), QStringLiteral("Pick one."));
  EXPECT_FALSE(pane.isShowingColumn());
  EXPECT_EQ(pane.emptyState()->symbol(), QStringLiteral("sidebar.right"));
  EXPECT_EQ(pane.emptyState()->title(), QStringLiteral("No Selection"));
  EXPECT_EQ(pane.emptyState()->description(), QStringLiteral("Pick one."));
  pane.showColumn();
  EXPECT_TRUE(pane.isShowingColumn());
  pane.column()->addWidget(new QWidget);
  EXPECT_EQ(pane.column()->count(), 1);
  // Clearing takes the widgets out but must leave the spacing and margins for the next fill.
  pane.clearColumn();
  EXPECT_EQ(pane.column()->count(), 0);
  EXPECT_EQ(pane.column()->spacing(), 14);
  EXPECT_EQ(pane.column()->contentsMargins(), QMargins(18, 18, 18, 18));
}

}  // namespace

namespace {

TEST(InspectorKitRows, TextNeverGetsLessHeightThanItsWidthNeeds) {
  SelectableText text(QStringLiteral("one two three four five six seven eight nine ten eleven twelve"),
                      QFont(), Theme::textPrimary());
  // Qt holds back the resize event of a hidden widget until it is shown, so the text is shown
  // before it is resized.
  text.show();
  text.resize(60, 5);
  EXPECT_EQ(text.minimumHeight(), text.heightForWidth(60));
  text.resize(2000, 5);
  EXPECT_EQ(text.minimumHeight(), text.heightForWidth(2000));
  // The minimum has to fall again when the text widens, or it would keep the height of its
  // narrowest moment.
  EXPECT_LT(text.minimumHeight(), text.heightForWidth(60));
  // New text changes the height needed without any resize, so setText() has to bring the minimum
  // up to date too.
  text.setText(QStringLiteral("one\ntwo\nthree"));
  EXPECT_EQ(text.minimumHeight(), text.heightForWidth(2000));
}

}  // namespace

namespace {

// The inspector's focusable parts in the order Tab visits them.
struct FocusWindow {
  QTemporaryDir folder;
  UserDefaults defaults{QStringLiteral("test.inspector.focus"), folder.path()};
  // Declared after defaults and so destroyed first, taking the section with it while the store
  // that section points to still exists.
  QWidget window;
  InspectorActionLabel* action = nullptr;
  InspectorSection* section = nullptr;
  DisclosureGroup* group = nullptr;

  FocusWindow() {
    auto* column = new QVBoxLayout(&window);
    action = new InspectorActionLabel(QStringLiteral("Terminate"), QStringLiteral("stop.circle"),
                                      InspectorActionLabel::neutral());
    section = new InspectorSection(QStringLiteral("Overview"), QStringLiteral("3"), nullptr, &defaults);
    section->addRow(new QLabel(QStringLiteral("row")));
    group = new DisclosureGroup(QStringLiteral("Environment"), [] { return new QLabel(QStringLiteral("PATH")); });
    // The layout makes the window the parent of each part, so the pointers kept here are borrowed.
    // The order of adding is also the order Tab follows.
    column->addWidget(action);
    column->addWidget(section);
    column->addWidget(group);
    window.resize(320, 240);
    window.show();
    // This only asks the window system for activation, which is why the tests wait for the window
    // to become active.
    window.activateWindow();
  }
};

// How the part looks now, drawn afresh.
QImage look(QWidget* widget) { return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32); }

// Whether every pixel that differs between the two images lies within `band` pixels of the edge,
// and at least one does: a frame, drawn whatever the font and the text inside it.
bool differsOnlyAlongTheEdge(const QImage& before, const QImage& after, int band) {
  if (before.size() != after.size()) return false;
  bool any = false;
  for (int y = 0; y < before.height(); ++y) {
    for (int x = 0; x < before.width(); ++x) {
      if (before.pixel(x, y) == after.pixel(x, y)) continue;
      // Distance to the nearest edge. In a 100 by 30 image pixel (50, 3) gives min(50, 3, 49, 26)
      // = 3 and passes a band of 4, while (50, 4) gives 4 and fails.
      const int fromEdge = std::min({x, y, before.width() - 1 - x, before.height() - 1 - y});
      // The grabbed image is in device pixels and the band in logical ones: at a ratio of 2 a band
      // of 4 covers 8 pixels.
      if (fromEdge >= band * before.devicePixelRatio()) return false;
      any = true;
    }
  }
  return any;
}

}  // namespace

TEST(InspectorFocus, TabDrawsAFrameOnEachPartAndAClickDoesNot) {
  FocusWindow w;
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
  struct Case {
    const char* name;
    QWidget* part;
  };
  const Case cases[] = {
      {"action button", w.action},
      {"section header", w.section->header()},
      {"disclosure toggle", w.group->toggleButton()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    w.window.setFocus(Qt::OtherFocusReason);
    // Tab sets this attribute on the window and it stays set, so the round before would otherwise
    // make a mouse focus look like keyboard use.
    w.window.setAttribute(Qt::WA_KeyboardFocusChange, false);
    const QImage unfocused = look(c.part);

    // Clicked: focused, as the desktops do it without a frame.
    c.part->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(c.part->hasFocus());
    EXPECT_EQ(look(c.part), unfocused);

    // Reached by Tab from the part before it (or from the window for the first).
    QWidget* before = c.part->previousInFocusChain();
    while (before != &w.window && !(before->focusPolicy() & Qt::TabFocus)) before = before->previousInFocusChain();
    // The walk back has skipped widgets that Tab does not stop at, and ends at the window when no
    // part comes earlier.
    before->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w.window, Qt::Key_Tab);
    // Comparing images means nothing if the focus went elsewhere, so the test stops here in that
    // case.
    ASSERT_EQ(QApplication::focusWidget(), c.part);
    EXPECT_TRUE(w.window.testAttribute(Qt::WA_KeyboardFocusChange));
    // A frame along the edge; its rounded corners reach a little further in.
    EXPECT_TRUE(differsOnlyAlongTheEdge(unfocused, look(c.part), 4));
  }
}

TEST(InspectorFocus, SpaceFoldsTheFocusedSection) {
  FocusWindow w;
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
  w.action->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(w.action, Qt::Key_Tab);
  // Tab has to land on the header inside the card, since that is the widget that takes the Space
  // key.
  ASSERT_EQ(QApplication::focusWidget(), w.section->header());
  QTest::keyClick(w.section->header(), Qt::Key_Space);
  EXPECT_TRUE(w.section->isCollapsed());
  QTest::keyClick(w.section->header(), Qt::Key_Space);
  EXPECT_FALSE(w.section->isCollapsed());
}
