#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "platform/UserDefaults.h"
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
  EXPECT_FALSE(defaults.contains(QStringLiteral("inspectorSectionCollapsed.Overview")));
}

TEST_F(InspectorKit, FoldingIsStoredUnderTheUnchangedTitleAndSharedByTitle) {
  InspectorSection first(QStringLiteral("Open Files"), QStringLiteral("3"), nullptr, &defaults);
  InspectorSection second(QStringLiteral("Open Files"), std::nullopt, nullptr, &defaults);
  InspectorSection other(QStringLiteral("Network"), std::nullopt, nullptr, &defaults);
  first.header()->click();

  EXPECT_EQ(defaults.object(QStringLiteral("inspectorSectionCollapsed.Open Files")), QVariant(true));
  for (InspectorSection* folded : {&first, &second}) {
    EXPECT_TRUE(folded->isCollapsed());
    EXPECT_TRUE(folded->card()->isHidden());
    EXPECT_EQ(folded->chevronAngle(), 0);
    EXPECT_EQ(folded->header()->accessibleName(), QStringLiteral("Open Files, collapsed"));
  }
  EXPECT_FALSE(other.isCollapsed());
  EXPECT_FALSE(other.card()->isHidden());
  EXPECT_EQ(first.detail(), QStringLiteral("3"));

  // After a restart the flag is read back.
  defaults.synchronize();  // as at quit
  UserDefaults again(QStringLiteral("test.inspector"), folder.path());
  InspectorSection later(QStringLiteral("Open Files"), std::nullopt, nullptr, &again);
  EXPECT_TRUE(later.isCollapsed());
  InspectorSection capitals(QStringLiteral("OPEN FILES"), std::nullopt, nullptr, &again);
  EXPECT_FALSE(capitals.isCollapsed());

  second.header()->click();
  EXPECT_FALSE(first.isCollapsed());
  EXPECT_FALSE(first.card()->isHidden());
}

TEST_F(InspectorKit, AnUnreadableFlagCountsAsOpen) {
  defaults.setObject(QVariantList{1, 2}, InspectorSection::defaultsKey(QStringLiteral("Executable")));
  InspectorSection section(QStringLiteral("Executable"), std::nullopt, nullptr, &defaults);
  EXPECT_FALSE(section.isCollapsed());
}

TEST(InspectorKitStandard, CardsUseTheStandardDefaults) {
  const QString key = InspectorSection::defaultsKey(QStringLiteral("Kit Test Card"));
  UserDefaults::standard().removeObject(key);
  InspectorSection section(QStringLiteral("Kit Test Card"));
  section.setCollapsed(true);
  EXPECT_EQ(UserDefaults::standard().object(key), QVariant(true));
  UserDefaults::standard().removeObject(key);
  EXPECT_FALSE(section.isCollapsed());
}

TEST(InspectorKitRows, PathRowWithAndWithoutAPath) {
  PathRow missing(QStringLiteral("Path"), std::nullopt, QStringLiteral("Unknown"));
  EXPECT_EQ(missing.pathText()->text(), QStringLiteral("Unknown"));
  EXPECT_EQ(missing.pathText()->colour(), Theme::textTertiary());
  EXPECT_EQ(missing.revealButton(), nullptr);
  EXPECT_EQ(missing.copyButton(), nullptr);

  QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.path() + QStringLiteral("/a folder/<b>x</b>");
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
  QFile made(path);
  ASSERT_TRUE(made.open(QIODevice::WriteOnly));
  made.close();
  PathRow present(QStringLiteral("Path"), path, QStringLiteral("Unknown"));
  EXPECT_EQ(present.pathText()->text(), path);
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
  const QString path = QStringLiteral("/") + QString(QStringLiteral("averyveryverylongfoldername/")).repeated(8);
  PathRow row(QStringLiteral("Path"), path, QStringLiteral("—"));
  SelectableText* text = row.pathText();
  EXPECT_GT(text->heightForWidth(120), 3 * text->heightForWidth(4000));

  InspectorValue value(QStringLiteral("one two three four five six seven eight nine ten"), Theme::warn(), true);
  EXPECT_TRUE(value.isMono());
  EXPECT_EQ(value.colour(), Theme::warn());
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
  row.resize(320, row.heightForWidth(320) > 0 ? row.heightForWidth(320) : 40);
  row.show();
  EXPECT_EQ(row.label(), QStringLiteral("User"));
  const QRect value = row.value()->geometry();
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
  EXPECT_LT(hugging.minimumSizeHint().width(), hugging.sizeHint().width());
  EXPECT_EQ(wide.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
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
  text.show();
  text.resize(60, 5);
  EXPECT_EQ(text.minimumHeight(), text.heightForWidth(60));
  text.resize(2000, 5);
  EXPECT_EQ(text.minimumHeight(), text.heightForWidth(2000));
  EXPECT_LT(text.minimumHeight(), text.heightForWidth(60));
  text.setText(QStringLiteral("one\ntwo\nthree"));
  EXPECT_EQ(text.minimumHeight(), text.heightForWidth(2000));
}

}  // namespace
