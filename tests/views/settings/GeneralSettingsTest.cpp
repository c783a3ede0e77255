/*
 * Drives a real GeneralSettings page against a harness-built store and a fake login item, then
 * reads the result back from the page's switches, popups, rows and alert. Each test builds the
 * store and the fake first and hands both to the page, so they outlive it. Input goes in as clicks
 * on the page or as setter calls on the store, and the checks look at the opposite side. The login
 * tests also change the fake directly, which stands for a change made outside the page.
 */
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "viewmodels/StoreFixture.h"
#include "views/kit/PlainText.h"
#include "views/kit/AlertDialog.h"
#include "views/kit/TextBlock.h"
#include "views/settings/GeneralSettings.h"
#include "views/settings/SettingsButton.h"
#include "views/settings/SettingsHelper.h"
#include "views/settings/SettingsPopup.h"
#include "views/settings/SettingsRow.h"
#include "views/settings/SettingsSection.h"
#include "views/settings/SettingsSwitch.h"

using namespace storetest;
using Status = LoginItemHooks::Status;

namespace {

// A login item the test controls: its status, and the error the next change gives.
struct FakeLoginItem {
  Status status = Status::disabled;
  // Stays in force for every change until a test resets it; the hook returns it without using it
  // up.
  std::optional<QString> nextError;
  // Holds the value each change asked for, in call order, including changes that then failed.
  QList<bool> calls;
  int opened = 0;

  // The lambdas capture this, so the fake must neither move nor die while a page still holds the
  // hooks. The tests declare it before the page for that reason.
  LoginItemHooks hooks() {
    return {[this] { return status; },
            [this](bool enabled) -> std::optional<QString> {
              calls.append(enabled);
              // Returns before status is touched. A failed change thus leaves the old status in
              // place, which is what the page finds when it reads the status again.
              if (nextError) return nextError;
              status = enabled ? Status::enabled : Status::disabled;
              return std::nullopt;
            },
            [this] { ++opened; }};
  }
};

// The texts of the labels inside a widget (its helper lines and notes).
QStringList textsIn(QWidget* widget) {
  QStringList texts;
  if (!widget) return texts;
  // findChildren() returns descendants only, so a widget that is itself a label has to be added
  // separately. A row's extra can be such a bare label.
  if (auto* label = qobject_cast<QLabel*>(widget)) texts.append(label->text());
  for (QLabel* label : widget->findChildren<QLabel*>()) texts.append(label->text());
  return texts;
}

TEST(GeneralSettings, TheLoginSwitchShowsEachStatusAndItsNote) {
  struct Case {
    Status status;
    bool on;
    bool enabled;
    const char* note;  // nullptr: no extra
  };
  // A login item waiting for approval counts as on and can still be switched; only the note sets
  // it apart from enabled. The unavailable status is the one that locks the switch.
  const Case cases[] = {
      {Status::enabled, true, true, nullptr},
      {Status::disabled, false, true, nullptr},
      {Status::requiresApproval, true, true, "Waiting for approval in your desktop's settings \u203A Startup Applications."},
      {Status::unavailable, false, false, "Not available for this copy. Install Quorvane first."},
  };
  for (const Case& c : cases) {
    StoreHarness store;
    FakeLoginItem login;
    login.status = c.status;
    GeneralSettings page(store.make(), login.hooks());
    EXPECT_EQ(page.loginSwitch()->isChecked(), c.on) << int(c.status);
    EXPECT_EQ(page.loginSwitch()->isEnabled(), c.enabled) << int(c.status);
    // A null extra gives an empty list in textsIn(), so a missing note fails the check instead of
    // crashing the test.
    if (c.note) EXPECT_TRUE(textsIn(page.loginRow()->extra()).contains(QString::fromUtf8(c.note))) << int(c.status);
    else EXPECT_EQ(page.loginRow()->extra(), nullptr) << int(c.status);
  }
}

TEST(GeneralSettings, AFailedChangeShowsItsErrorUntilTheNextSuccess) {
  StoreHarness store;
  FakeLoginItem login;
  login.status = Status::requiresApproval;
  GeneralSettings page(store.make(), login.hooks());
  // The extra of an unapproved login item holds a button, and clicking it must reach the third
  // hook, which counts in opened.
  auto* open = page.loginRow()->extra()->findChild<QAbstractButton*>();
  ASSERT_NE(open, nullptr);
  open->click();
  EXPECT_EQ(login.opened, 1);

  login.nextError = QStringLiteral("<b>permission</b> denied");
  QTest::mouseClick(page.loginSwitch(), Qt::LeftButton);  // on → off
  EXPECT_EQ(login.calls, QList<bool>{false});
  // The switch shows the status read again, and the error takes the place of the approval note.
  EXPECT_TRUE(page.loginSwitch()->isChecked());
  // The cast works on the extra itself, not on a child of it, so it succeeds only if the approval
  // note with its button has been replaced by a helper line.
  auto* error = qobject_cast<SettingsHelper*>(page.loginRow()->extra());
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->text(),
            QStringLiteral("Could not change Launch at login: ") + isolatedText(QStringLiteral("<b>permission</b> denied")));
  // With plain text the tags in the error appear as typed characters and are not rendered as bold.
  EXPECT_EQ(error->textFormat(), Qt::PlainText);

  // The failed change left the switch on, so the next click asks for off again. This time the fake
  // accepts, and both the error and the approval note must go.
  login.nextError.reset();
  QTest::mouseClick(page.loginSwitch(), Qt::LeftButton);
  EXPECT_FALSE(page.loginSwitch()->isChecked());
  EXPECT_EQ(page.loginError(), std::nullopt);
  EXPECT_EQ(page.loginRow()->extra(), nullptr);

  // An approval given elsewhere shows when the status is read again.
  login.status = Status::enabled;
  // Writing to the fake's status sends no signal, so the page learns of it only through this call.
  page.refreshLoginStatus();
  EXPECT_TRUE(page.loginSwitch()->isChecked());
}

TEST(GeneralSettings, MenuBarAndIntervalPopupsFollowTheStore) {
  StoreHarness harness;
  FakeLoginItem login;
  ProcessListViewModel& store = harness.make();
  GeneralSettings page(store, login.hooks());
  // The page already exists here, so the title can match only if the popup reacts to the store's
  // change.
  store.setMenuBarLabelStyle(MenuBarLabelStyle::findings);
  EXPECT_EQ(page.labelPopup()->title(), QStringLiteral("Findings count"));
  QTest::mouseClick(page.menuBarSwitch(), Qt::LeftButton);
  EXPECT_FALSE(store.showMenuBarExtra());
  EXPECT_FALSE(page.labelPopup()->isEnabled());
  // Hiding the extra disables the popup but must not reset the chosen style.
  EXPECT_EQ(page.labelPopup()->title(), QStringLiteral("Findings count"));

  struct Case {
    RefreshInterval interval;
    const char* caption;
  };
  const Case cases[] = {{RefreshInterval::paused, "Paused"},
                        {RefreshInterval::one, "1 second"},
                        {RefreshInterval::two, "2 seconds"},
                        {RefreshInterval::five, "5 seconds"}};
  for (const Case& c : cases) {
    EXPECT_EQ(GeneralSettings::intervalLabel(c.interval), QString::fromUtf8(c.caption));
    store.setInterval(c.interval);
    EXPECT_EQ(page.intervalPopup()->title(), QString::fromUtf8(c.caption));
  }
  // The loop above ends at five seconds. Without this step back to paused, the last check would
  // pass even if the chosen signal did nothing.
  store.setInterval(RefreshInterval::paused);
  // The menu is made without a parent, so the unique_ptr is its sole owner.
  std::unique_ptr<QMenu> menu(page.intervalPopup()->makeMenu(nullptr));
  QStringList captions;
  for (QAction* a : menu->actions()) captions.append(a->text());
  EXPECT_EQ(captions, (QStringList{"Paused", "1 second", "2 seconds", "5 seconds"}));
  // Choosing the entry is what the open menu reports.
  Q_EMIT page.intervalPopup()->chosen(menu->actions()[3]->data());
  // Entry 3 is "5 seconds", and its data alone must be enough for the page to set the store's
  // interval.
  EXPECT_EQ(store.interval(), RefreshInterval::five);
}

TEST(GeneralSettings, ReturnInTheRelaunchAlertCancels) {
  StoreHarness harness;
  // The lambda shares ownership of the counter, so a copy kept in the services can still count
  // safely after other copies are gone. It is atomic so that the hook may run on a thread other
  // than the test's.
  auto relaunches = std::make_shared<std::atomic<int>>(0);
  ProcessListServices services = harness.services();
  // The replacement must be in place before the store is constructed from services below.
  services.relaunchAsRoot = [relaunches] {
    ++*relaunches;
    return ElevationResult::cancelled();
  };
  ProcessListViewModel store(services);
  FakeLoginItem login;
  GeneralSettings page(store, login.hooks());
  page.show();
  EXPECT_TRUE(page.rootRow()->helper()->startsWith(QStringLiteral("Read and kill every process")));
  ASSERT_NE(page.rootRow()->extra(), nullptr);

  page.relaunchButton()->click();
  AlertDialog* alert = page.relaunchAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->titleBlock()->text(), QStringLiteral("Relaunch Quorvane as root?"));
  EXPECT_TRUE(alert->cancelButton()->isDefault());
  EXPECT_TRUE(alert->confirmButton()->property("destructive").toBool());
  // A default push button acts on Return, so this key press is a click on Cancel.
  QTest::keyClick(alert->cancelButton(), Qt::Key_Return);
  EXPECT_EQ(page.relaunchAlert(), nullptr);
  // That something does not happen cannot be polled for, so the test leaves 50 ms for a stray
  // relaunch to show up before it checks the count.
  QTest::qWait(50);
  EXPECT_EQ(*relaunches, 0);

  page.relaunchButton()->click();
  // The first alert is gone, so the pointer has to be fetched again for the second one.
  alert = page.relaunchAlert();
  ASSERT_NE(alert, nullptr);
  alert->confirmButton()->click();
  ASSERT_TRUE(testsupport::waitUntil([&] { return *relaunches == 1; }));
}

TEST(GeneralSettings, RunningAsRootDisablesTheRelaunch) {
  StoreHarness harness;
  // Set before make() builds the store, so that the page sees a root process from the start.
  harness.uid = 0;
  FakeLoginItem login;
  GeneralSettings page(harness.make(), login.hooks());
  EXPECT_EQ(page.rootRow()->helper(),
            QStringLiteral("Quorvane is running as root. Quit and reopen it normally to drop the privileges."));
  EXPECT_EQ(page.rootRow()->extra(), nullptr);
  EXPECT_FALSE(page.relaunchButton()->isEnabled());
}

}  // namespace

// The page speaks of what Linux has: a tray icon with its figure drawn in, services.
TEST(GeneralSettings, SaysNothingOfTheOtherPlatformsMachinery) {
  StoreHarness store;
  FakeLoginItem login;
  GeneralSettings page(store.make(), login.hooks());
  QStringList shown = textsIn(&page);
  for (SettingsSection* section : page.findChildren<SettingsSection*>()) shown << section->title();
  for (SettingsRow* row : page.findChildren<SettingsRow*>()) shown << row->title();
  for (QWidget* widget : page.findChildren<QWidget*>()) shown << widget->toolTip();
  // These three checks also prove that the texts were really collected; with an empty list the
  // loop at the end would pass without testing anything.
  EXPECT_TRUE(shown.contains(QStringLiteral("Tray")));
  EXPECT_TRUE(shown.contains(QStringLiteral("Show in tray")));
  EXPECT_TRUE(shown.contains(QStringLiteral("Tray icon shows")));
  // The words match anywhere in a text and in any case, so "Agents" is caught by "agent". Only
  // "job" must stand at the start of a word.
  static const QRegularExpression foreign(
      QStringLiteral("signature|team id|authority|agent|daemon|\\bjob|property list|menu bar|bundle"),
      QRegularExpression::CaseInsensitiveOption);
  for (const QString& text : std::as_const(shown)) EXPECT_FALSE(foreign.match(text).hasMatch()) << text.toStdString();
}
