#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/QuitPolicy.h"
#include "app/QuorvaneApp.h"
#include "platform/UserDefaults.h"
#include "platform/linux/NoUpdater.h"
#include "viewmodels/ProcessListViewModel.h"
#include "viewmodels/UpdaterState.h"
#include "views/main/ContentView.h"
#include "views/main/MainWindow.h"
#include "views/main/TitleBar.h"
#include "views/menubar/MenuBarExtra.h"

namespace {

// The application started in a temporary home with inert stores and a tray host the test
// switches on and off.
struct Shell {
  QTemporaryDir home;
  std::unique_ptr<UserDefaults> defaults;
  std::shared_ptr<bool> trayHost = std::make_shared<bool>(true);
  QStringList log;
  std::unique_ptr<QuorvaneApp> app;

  QString path(const QString& relative) const { return home.path() + QLatin1Char('/') + relative; }

  AppServices services() {
    defaults = std::make_unique<UserDefaults>(QString::fromLatin1(UserDefaults::kAppDomain), path(QStringLiteral("config")));
    AppServices s;
    s.defaults = defaults.get();
    s.migration.formerSettings = path(QStringLiteral("former/com.velkaris.nivalo.json"));
    s.migration.formerData = path(QStringLiteral("share/Nivalo"));
    s.migration.newData = path(QStringLiteral("share/Quorvane"));
    s.chatDirectory = path(QStringLiteral("share/Quorvane/Chats"));
    s.processes = ProcessListServices::inert(defaults.get());
    s.trayAvailable = [host = trayHost] { return *host; };
    s.updater = std::make_shared<NoUpdater>();
    s.log = [this](const QString& line) { log.append(line); };
    return s;
  }
  void start() { app = std::make_unique<QuorvaneApp>(services()); }
  ~Shell() {
    app.reset();
    QGuiApplication::setQuitOnLastWindowClosed(true);
  }
};

// The tray indicator looks for its host again every few seconds; the test makes it look now.
void recheckTray(MenuBarExtra& tray) {
  for (QTimer* timer : tray.findChildren<QTimer*>()) QMetaObject::invokeMethod(timer, "timeout");
}

TEST(AppShellTest, QuitPolicyFollowsTheShownTrayIcon) {
  struct Case {
    std::optional<bool> setting;  // "ShowMenuBarExtra"; none: never set
    bool trayHost;
    bool quits;
  };
  const Case cases[] = {
      {std::nullopt, true, false}, {std::nullopt, false, true}, {true, true, false},
      {true, false, true},         {false, true, true},         {false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "setting " << (c.setting ? (*c.setting ? "on" : "off") : "absent")
                                    << ", tray host " << c.trayHost);
    Shell shell;
    *shell.trayHost = c.trayHost;
    AppServices services = shell.services();
    if (c.setting) shell.defaults->setObject(*c.setting, QStringLiteral("ShowMenuBarExtra"));
    shell.app = std::make_unique<QuorvaneApp>(std::move(services));
    EXPECT_EQ(shell.app->menuBarExtra().isShown(), !c.quits);
    EXPECT_EQ(shell.app->quitPolicy().quitsWhenLastWindowCloses(), c.quits);
    EXPECT_EQ(QGuiApplication::quitOnLastWindowClosed(), c.quits);
  }
}

TEST(AppShellTest, ClosedWindowComesBackWhenTheTrayIconGoesAway) {
  Shell shell;
  shell.start();
  MainWindow& window = shell.app->window();
  window.show();
  window.close();
  ASSERT_FALSE(window.isVisible());

  // The setting is turned off elsewhere: closing now would quit, and with no window open the
  // application would be unreachable, so the window comes back.
  shell.app->model().setShowMenuBarExtra(false);
  EXPECT_TRUE(QGuiApplication::quitOnLastWindowClosed());
  EXPECT_TRUE(window.isVisible());

  shell.app->model().setShowMenuBarExtra(true);
  EXPECT_FALSE(QGuiApplication::quitOnLastWindowClosed());
  window.close();

  // The tray host goes away.
  *shell.trayHost = false;
  recheckTray(shell.app->menuBarExtra());
  EXPECT_FALSE(shell.app->menuBarExtra().isShown());
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(QGuiApplication::quitOnLastWindowClosed());
}

TEST(AppShellTest, TitleBarMenuCarriesSettingsAndUpdates) {
  Shell shell;
  shell.start();
  TitleBar* bar = shell.app->window().content()->titleBar();
  QAction* settings = bar->settingsAction();
  EXPECT_EQ(settings->text(), QStringLiteral("Settings…"));
  EXPECT_EQ(settings->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
  EXPECT_TRUE(settings->isEnabled());

  QSignalSpy opened(shell.app.get(), &QuorvaneApp::openSettings);
  shell.app->window().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell.app->window()));
  QTest::keyClick(&shell.app->window(), Qt::Key_Comma, Qt::ControlModifier);
  ASSERT_EQ(opened.count(), 1);
  EXPECT_EQ(opened.first().first().toString(), QString());

  QAction* updates = nullptr;
  const QList<QAction*> actions = bar->filterMenu()->actions();
  for (QAction* action : actions)
    if (action->text() == QStringLiteral("Check for Updates…")) updates = action;
  ASSERT_NE(updates, nullptr);
  EXPECT_GT(actions.indexOf(updates), actions.indexOf(settings));
  // This build has no updater: the command stays disabled, also after the first mirror.
  QCoreApplication::processEvents();
  EXPECT_FALSE(shell.app->updaterState().isConfigured());
  EXPECT_FALSE(updates->isEnabled());
}

TEST(AppShellTest, TitleBarSettingsIsDisabledWithNothingToOpen) {
  Shell shell;
  UserDefaults defaults(QString::fromLatin1(UserDefaults::kAppDomain), shell.path(QStringLiteral("config")));
  ProcessListViewModel model(ProcessListServices::inert(&defaults));
  TitleBar bar(model);
  EXPECT_FALSE(bar.settingsAction()->isEnabled());
  QObject::connect(&bar, &TitleBar::settingsRequested, &bar, [] {});
  EXPECT_TRUE(bar.settingsAction()->isEnabled());
}

}  // namespace
