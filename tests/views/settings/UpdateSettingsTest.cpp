/*
 * Checks the update settings page against a fake updater that it reaches through a set of hooks.
 * The page reads its state through these closures and writes switch changes back through them, so
 * a test can look at either side. A test that changes the fake directly calls refresh() before it
 * looks at the page again. The cases cover a build without an updater, the faded look of dead
 * controls, and a configured updater with its last check worded by day.
 */
#include <QAbstractButton>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QLabel>

#include "views/settings/SettingsButton.h"
#include "views/settings/SettingsRow.h"
#include "views/settings/SettingsSection.h"
#include "views/settings/SettingsSwitch.h"
#include "views/settings/UpdateSettings.h"

namespace {

// An updater the test drives.
struct FakeUpdater {
  // Checks start off while downloads start on, so a test can tell a downloads switch that is
  // disabled from one that has lost its value.
  bool checks = false;
  bool downloads = true;
  bool canCheck = true;
  // Empty means no check has been made, which the page words as "Not checked yet."
  std::optional<QDateTime> last;
  int checksStarted = 0;
  QList<QUrl> opened;

  // The closures hold a pointer to this object, so it must outlive the page and must not be moved
  // or copied in its place. The callbacks are set even when configured is false, so the page has
  // to go by isConfigured and not by a missing hook.
  UpdaterHooks hooks(bool configured) {
    UpdaterHooks h;
    h.isConfigured = configured;
    h.canCheckForUpdates = [this] { return canCheck; };
    h.automaticallyChecks = [this] { return checks; };
    h.setAutomaticallyChecks = [this](bool on) { checks = on; };
    h.automaticallyDownloads = [this] { return downloads; };
    h.setAutomaticallyDownloads = [this](bool on) { downloads = on; };
    h.lastCheck = [this] { return last; };
    h.checkForUpdates = [this] { ++checksStarted; };
    h.version = QStringLiteral("1.2");
    h.build = QStringLiteral("34");
    h.changelog = QUrl(QStringLiteral("https://example.test/#changelog"));
    h.site = {QUrl(QStringLiteral("https://example.test")), QStringLiteral("example.test")};
    // Records the address instead of opening a browser; the list keeps the order of the clicks.
    h.openUrl = [this](const QUrl& url) { opened.append(url); };
    // A fixed clock keeps the today and yesterday wording the same on whatever day the tests run.
    h.now = [] { return QDateTime(QDate(2026, 3, 5), QTime(14, 0), Qt::UTC); };
    return h;
  }
};

TEST(UpdateSettings, WithoutAnUpdaterEveryUpdateControlIsOffButTheLinksWork) {
  FakeUpdater updater;
  UpdateSettings page(updater.hooks(false));
  EXPECT_EQ(page.updatesSection()->footnote(),
            std::optional<QString>(QStringLiteral("Updates are off in this build: it has no built-in updater.")));
  EXPECT_EQ(page.checkRow()->helper(), std::optional<QString>(QStringLiteral("Not available in this build.")));
  EXPECT_FALSE(page.checksSwitch()->isEnabled());
  EXPECT_FALSE(page.downloadsSwitch()->isEnabled());
  EXPECT_FALSE(page.checkNowButton()->isEnabled());
  EXPECT_EQ(page.versionLabel()->text(), QStringLiteral("Version 1.2 (34)"));
  EXPECT_EQ(page.releaseNotesLink()->text(), QStringLiteral("Release notes for 1.2"));
  page.releaseNotesLink()->click();
  page.linkRows().first()->click();
  EXPECT_EQ(updater.opened, (QList<QUrl>{QUrl(QStringLiteral("https://example.test/#changelog")),
                                         QUrl(QStringLiteral("https://example.test"))}));

  // Version and build are cleared together, and each gets its own question mark.
  UpdaterHooks missing = updater.hooks(false);
  missing.version.clear();
  missing.build.clear();
  EXPECT_EQ(UpdateSettings(missing).versionLabel()->text(), QStringLiteral("Version ? (?)"));
}

// The brightest pixel of a widget as drawn over black.
int brightest(QWidget* widget) {
  // A faded control may be drawn partly transparent, and black behind it turns that transparency
  // into lower brightness that qGray can measure.
  const QPixmap drawn = widget->grab();
  QImage image(drawn.size(), QImage::Format_RGB32);
  image.fill(Qt::black);
  // The temporary painter ends with this statement, so the drawing is finished before the pixels
  // are read.
  QPainter(&image).drawPixmap(0, 0, drawn);
  int best = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) best = std::max(best, qGray(image.pixel(x, y)));
  return best;
}

// Controls that do nothing look it: their rows' titles, the switches and the button fade.
TEST(UpdateSettings, ControlsThatDoNothingLookDisabled) {
  FakeUpdater updater;
  // Automatic checks are on for both pages, so the switches compared below differ in being usable
  // and not in their position.
  updater.checks = true;
  UpdateSettings off(updater.hooks(false));
  UpdateSettings on(updater.hooks(true));
  // Equal sizes give both pages the same layout, so the pairs of grabs are comparable.
  for (UpdateSettings* page : {&off, &on}) page->resize(680, 600);
  EXPECT_FALSE(off.checkRow()->titleLabel()->isEnabled());
  EXPECT_TRUE(on.checkRow()->titleLabel()->isEnabled());
  // Asks for a clear fade and not just any difference: if the working title peaks at 200, the
  // limit is 150 and the disabled one must stay at 149 or less.
  EXPECT_LT(brightest(off.checkRow()->titleLabel()), brightest(on.checkRow()->titleLabel()) * 3 / 4);
  EXPECT_LT(brightest(off.checksSwitch()), brightest(on.checksSwitch()) * 3 / 4);
  EXPECT_LT(brightest(off.checkNowButton()), brightest(on.checkNowButton()) * 3 / 4);
  // The release notes link still works where nothing else does.
  EXPECT_TRUE(off.releaseNotesLink()->isEnabled());
}

TEST(UpdateSettings, AConfiguredUpdaterDrivesTheSwitchesAndTheLastCheck) {
  FakeUpdater updater;
  UpdateSettings page(updater.hooks(true));
  EXPECT_EQ(page.updatesSection()->footnote(), std::nullopt);
  EXPECT_EQ(page.checkRow()->helper(), std::optional<QString>(QStringLiteral("Not checked yet.")));
  EXPECT_TRUE(page.checksSwitch()->isEnabled());
  // Downloads wait for automatic checks and keep their value meanwhile.
  EXPECT_FALSE(page.downloadsSwitch()->isEnabled());
  EXPECT_TRUE(page.downloadsSwitch()->isChecked());
  // The click must both reach the fake through its hook and enable the downloads switch, with no
  // refresh() from the test.
  page.checksSwitch()->click();
  EXPECT_TRUE(updater.checks);
  EXPECT_TRUE(page.downloadsSwitch()->isEnabled());

  page.checkNowButton()->click();
  EXPECT_EQ(updater.checksStarted, 1);
  // This changes the fake behind the page's back, so the button can follow after refresh().
  updater.canCheck = false;
  page.refresh();
  EXPECT_FALSE(page.checkNowButton()->isEnabled());

  struct Case {
    QDateTime last;
    const char* prefix;
  };
  // Against the fixed clock at 14:00 the cases lie half an hour back, on the day before, and four
  // days back, where a date replaces the word. The prefixes stop before the time, whose format is
  // left open.
  const Case cases[] = {
      {QDateTime(QDate(2026, 3, 5), QTime(13, 30), Qt::UTC), "Last checked today at "},
      {QDateTime(QDate(2026, 3, 4), QTime(8, 0), Qt::UTC), "Last checked yesterday at "},
      {QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC), "Last checked mar 1, 2026 at "},
  };
  for (const Case& c : cases) {
    updater.last = c.last;
    updater.canCheck = true;
    page.refresh();
    // A missing helper becomes an empty string, which fails the prefix check instead of reading an
    // empty optional.
    const QString helper = page.checkRow()->helper().value_or(QString());
    EXPECT_TRUE(helper.startsWith(QString::fromUtf8(c.prefix))) << helper.toStdString();
    EXPECT_TRUE(helper.endsWith(QLatin1Char('.'))) << helper.toStdString();
  }
}

}  // namespace
