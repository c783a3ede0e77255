/*
 * Runs a SettingsWindow over four pages and a defaults store given a temporary folder, and checks
 * that the stored tab key and the window follow each other both ways. Picking a tab writes the
 * key, and a write or removal from elsewhere turns the window, while a value it does not know
 * shows General and stays stored. The tests that need a window build a new harness for each case,
 * so no tab carries over between them. The rest covers one height for the whole window, the reach
 * of its pages, reopening and the closing keys.
 */
#include <QScreen>
#include <QTabBar>
#include <QTest>
#include <QTemporaryDir>

#include "platform/UserDefaults.h"
#include "views/settings/SettingsPage.h"
#include "views/settings/SettingsWindow.h"
#include "support/TestSupport.h"

namespace {

// Members are destroyed in reverse order: the window goes first, then the defaults it was built
// on, then the folder. Reordering them would leave the window with a dead store.
struct WindowHarness {
  QTemporaryDir dir;
  UserDefaults defaults{QStringLiteral("test"), dir.path()};
  std::unique_ptr<SettingsWindow> window;

  // Replaces an earlier window, so the reference is good until the next make() or the end of the
  // harness. The tallest page, 720, is neither first nor last, so a window sized by either end of
  // the list fails the ideal height check.
  SettingsWindow& make() {
    window = std::make_unique<SettingsWindow>(
        defaults, QList<QWidget*>{new SettingsPage(560), new SettingsPage(720), new SettingsPage(680), new SettingsPage(600)});
    return *window;
  }
  // Gives an invalid QVariant when the key is absent, which is what the cases with nothing stored
  // compare against.
  QVariant stored() const { return defaults.object(QLatin1String(SettingsWindow::kTabKey)); }
};

TEST(SettingsWindow, TheStoredTabChoosesThePageAndAnUnknownOneShowsGeneralWithoutAWrite) {
  struct Case {
    QVariant stored;  // invalid: nothing stored
    const char* shown;
  };
  // "Ask" against "ask" shows that tags match by exact case, and 3 is a value that is not a string
  // at all.
  const Case cases[] = {
      {QVariant(), "general"},
      {QVariant(QStringLiteral("notifications")), "notifications"},
      {QVariant(QStringLiteral("ask")), "ask"},
      {QVariant(QStringLiteral("Ask")), "general"},
      {QVariant(QStringLiteral("bogus")), "general"},
      {QVariant(3), "general"},
  };
  for (const Case& c : cases) {
    WindowHarness h;
    // The value goes in before the window is built, so this covers the first read and not the
    // reaction to a later write.
    if (c.stored.isValid()) h.defaults.setObject(c.stored, QLatin1String(SettingsWindow::kTabKey));
    SettingsWindow& window = h.make();
    EXPECT_EQ(window.currentTag(), QString::fromUtf8(c.shown)) << c.stored.toString().toStdString();
    EXPECT_EQ(h.stored(), c.stored) << "the stored value is left as it was";
  }
}

TEST(SettingsWindow, PickingATabWritesItAndAnOutsideWriteTurnsTheWindow) {
  WindowHarness h;
  SettingsWindow& window = h.make();
  window.open();
  ASSERT_TRUE(window.isVisible());
  // Index 3 is the fourth tab, whose tag is "updates".
  window.tabBar()->setCurrentIndex(3);
  EXPECT_EQ(h.stored(), QVariant(QStringLiteral("updates")));
  // One title and one size, the tallest page's as far as the screen allows, whatever the page.
  const int opened = window.height();
  EXPECT_EQ(window.idealHeight() - window.tabBar()->sizeHint().height(), 720);
  // The expected height is computed from the screen in use, because a small one opens the window
  // below its ideal height.
  EXPECT_EQ(opened, SettingsWindow::fittedHeight(window.idealHeight(), window.screen()->availableGeometry().height()));
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Quorvane Settings"));

  // The Ask view's chip writes the key while the window is open.
  h.defaults.setObject(QStringLiteral("ask"), QLatin1String(SettingsWindow::kTabKey));
  // Nothing waits between the write and this check, so the window has to turn during setObject
  // itself.
  EXPECT_EQ(window.currentTag(), QStringLiteral("ask"));
  EXPECT_EQ(window.width(), 680);
  EXPECT_EQ(window.height(), opened);
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Quorvane Settings"));
  EXPECT_EQ(h.stored(), QVariant(QStringLiteral("ask")));

  // An unknown value written from outside shows General and is not overwritten.
  h.defaults.setObject(QStringLiteral("nowhere"), QLatin1String(SettingsWindow::kTabKey));
  EXPECT_EQ(window.currentTag(), QStringLiteral("general"));
  EXPECT_EQ(h.stored(), QVariant(QStringLiteral("nowhere")));

  // Removing the key shows General.
  h.defaults.setObject(QStringLiteral("notifications"), QLatin1String(SettingsWindow::kTabKey));
  // "notifications" is stored first because the window already shows General; without that step
  // the removal would have nothing to change.
  h.defaults.removeObject(QLatin1String(SettingsWindow::kTabKey));
  EXPECT_EQ(window.currentTag(), QStringLiteral("general"));
  EXPECT_FALSE(h.stored().isValid());
}

TEST(SettingsWindow, OpeningOnATabStoresItAndShowsTheOneWindow) {
  WindowHarness h;
  SettingsWindow& window = h.make();
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(window.parentWidget(), nullptr);
  window.openOn(QStringLiteral("ask"));
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.currentTag(), QStringLiteral("ask"));
  EXPECT_EQ(h.stored(), QVariant(QStringLiteral("ask")));
  // A minimised window still exists, so openOn has to restore it as well as change its tab.
  window.showMinimized();
  window.openOn(QStringLiteral("updates"));
  EXPECT_FALSE(window.isMinimized());
  EXPECT_EQ(window.currentTag(), QStringLiteral("updates"));

  QStringList titles;
  // QTabBar reads a single & as a shortcut mark, so a literal one is held as && and folded back
  // here for the comparison.
  for (int i = 0; i < window.tabBar()->count(); ++i) titles.append(window.tabBar()->tabText(i).replace(QStringLiteral("&&"), QStringLiteral("&")));
  EXPECT_EQ(titles, (QStringList{QStringLiteral("General"), QStringLiteral("Ask & AI"), QStringLiteral("Notifications"),
                                 QStringLiteral("Updates")}));
  for (int i = 0; i < window.tabBar()->count(); ++i) EXPECT_FALSE(window.tabBar()->tabIcon(i).isNull());
}

TEST(SettingsWindow, TheHeightFitsTheScreen) {
  struct Case {
    int ideal, available, fitted;
  };
  // In the second case 740 less 48 gives 692. The same cut would leave 252 of 300, so the third is
  // held at 320, and in the fourth the ideal of 200 wins over that floor.
  const Case cases[] = {
      {760, 1032, 760},  // a 1080-line screen shows every page whole
      {760, 740, 692},   // 1366x768 under a 28-line panel: less the window's title
      {760, 300, 320},   // never below a usable height
      {200, 100, 200},   // nor above the ideal
      {760, 0, 760},     // no screen known
  };
  for (const Case& c : cases)
    EXPECT_EQ(SettingsWindow::fittedHeight(c.ideal, c.available), c.fitted) << c.ideal << " on " << c.available;
}

// Short pages fill the window with their own background and long ones scroll inside it.
TEST(SettingsWindow, EveryPageFillsTheWindowAndScrollsWhatDoesNotFit) {
  WindowHarness h;
  SettingsWindow& window = h.make();
  window.open();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.resize(window.width(), 400);
  // The window system may apply a resize later, so the test waits for it before measuring pages.
  ASSERT_TRUE(testsupport::waitUntil([&] { return window.height() == 400; }));
  for (const SettingsWindow::Tab& tab : SettingsWindow::tabs()) {
    window.openOn(tab.tag);
    auto* page = qobject_cast<SettingsPage*>(window.page(tab.tag));
    ASSERT_NE(page, nullptr);
    // Maps the page's bottom edge into window coordinates; it equals the window's height just when
    // the page reaches the bottom, whatever sits above it.
    EXPECT_EQ(page->mapTo(&window, QPoint(0, page->height())).y(), window.height()) << tab.tag.toStdString();
    EXPECT_EQ(page->width(), window.width());
    EXPECT_TRUE(page->autoFillBackground());
  }
}

TEST(SettingsWindow, EscapeAndCtrlWCloseIt) {
  const QKeyCombination keys[] = {QKeyCombination(Qt::Key_Escape), QKeyCombination(Qt::ControlModifier, Qt::Key_W)};
  for (const QKeyCombination key : keys) {
    WindowHarness h;
    SettingsWindow& window = h.make();
    window.open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Key presses go to the tab bar, so the shortcuts must work while a child widget has the focus
    // and not just the window.
    window.tabBar()->setFocus();
    QTest::keyClick(window.tabBar(), key.key(), key.keyboardModifiers());
    EXPECT_TRUE(testsupport::waitUntil([&] { return !window.isVisible(); })) << QKeySequence(key).toString().toStdString();
  }
}

}  // namespace
