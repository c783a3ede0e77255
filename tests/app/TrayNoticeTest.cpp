/*
 * Checks what the program says when the desktop has no host for its tray icon: a notice in the
 * main window and one on the general settings page. Each test builds a Shell, makes its tray ask
 * for a host, and compares the tray's state with both notices. The first test lets the real
 * session bus answer, while the second sets the answer through shell.trayHost and fires the tray's
 * timers to have it asked again. The window's notice is spent once shown, but the one in settings
 * follows the host.
 */
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTimer>

#include "app/ShellFixture.h"
#include "support/TestSupport.h"
#include "viewmodels/ProcessListViewModel.h"
#include "views/kit/NoticeLine.h"
#include "views/main/ContentView.h"
#include "views/main/MainWindow.h"
#include "views/main/TrayHostNotice.h"
#include "views/menubar/MenuBarExtra.h"
#include "views/settings/Callout.h"
#include "views/settings/GeneralSettings.h"
#include "views/settings/SettingsWindow.h"

namespace {

// Looked up by object name, so the result is null when the window holds no such child; tests that
// keep the pointer assert it first.
TrayHostNotice* windowNotice(Shell& shell) {
  return shell.app->window().findChild<TrayHostNotice*>(QStringLiteral("trayHostNotice"));
}

// Opening the page comes first because isVisible() on its notice is true only while the settings
// window around it is shown.
GeneralSettings* generalPage(Shell& shell) {
  shell.app->openSettings(QStringLiteral("general"));
  return qobject_cast<GeneralSettings*>(shell.app->settingsWindow()->page(QStringLiteral("general")));
}

// Emits timeout by hand on the timers below the tray, so a changed host is noticed at once and not
// after an interval.
void recheckTray(MenuBarExtra& tray) {
  for (QTimer* timer : tray.findChildren<QTimer*>()) QMetaObject::invokeMethod(timer, "timeout");
}

// The desktop's own answer on a session bus where no StatusNotifier host is registered.
TEST(TrayNotice, ASessionBusWithoutAHostGetsTheNoticeInTheWindowAndInSettings) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) GTEST_SKIP() << "no session bus (run the suite under dbus-run-session)";
  if (bus.interface()->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher")))
    GTEST_SKIP() << "this session bus has a StatusNotifier watcher";
  Shell shell;
  AppServices services = shell.services();
  services.trayAvailable = {};  // ask the desktop
  // The app takes the services by move, so trayAvailable has to be emptied before this.
  shell.app = std::make_unique<QuorvaneApp>(std::move(services));
  shell.app->window().show();

  MenuBarExtra& tray = shell.app->menuBarExtra();
  ASSERT_TRUE(shell.app->model().showMenuBarExtra());
  EXPECT_FALSE(tray.isShown());
  EXPECT_TRUE(tray.isHostMissing());
  // Without an icon to reopen the window from, closing the last window must end the program, as
  // the notice's text says.
  EXPECT_TRUE(QGuiApplication::quitOnLastWindowClosed());

  TrayHostNotice* notice = windowNotice(shell);
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(notice->isVisible());
  ASSERT_NE(notice->line(), nullptr);
  EXPECT_EQ(notice->line()->text(), MenuBarExtra::hostMissingText());
  EXPECT_TRUE(MenuBarExtra::hostMissingText().contains(QStringLiteral("closing the window quits")));

  GeneralSettings* general = generalPage(shell);
  ASSERT_NE(general, nullptr);
  EXPECT_TRUE(general->trayNotice()->isVisible());
  EXPECT_EQ(general->trayNotice()->text(), MenuBarExtra::hostMissingText());

  // Turning the tray off leaves nothing to miss.
  shell.app->model().setShowMenuBarExtra(false);
  EXPECT_FALSE(tray.isHostMissing());
  EXPECT_FALSE(general->trayNotice()->isVisible());
  EXPECT_FALSE(notice->isVisible());
}

// The window says it once a run: dismissed, or gone when a host came, it does not come back.
TEST(TrayNotice, TheWindowSaysItOnceAndSettingsFollowTheHost) {
  Shell shell;
  *shell.trayHost = false;
  shell.start();
  shell.app->window().show();
  MenuBarExtra& tray = shell.app->menuBarExtra();
  TrayHostNotice* notice = windowNotice(shell);
  ASSERT_NE(notice, nullptr);
  ASSERT_TRUE(notice->isShowing());
  GeneralSettings* general = generalPage(shell);
  EXPECT_TRUE(general->trayNotice()->isVisible());

  *shell.trayHost = true;
  recheckTray(tray);
  EXPECT_TRUE(tray.isShown());
  EXPECT_FALSE(notice->isShowing());
  EXPECT_FALSE(general->trayNotice()->isVisible());

  *shell.trayHost = false;
  recheckTray(tray);
  EXPECT_TRUE(tray.isHostMissing());
  EXPECT_FALSE(notice->isShowing()) << "said once already";
  EXPECT_TRUE(general->trayNotice()->isVisible()) << "settings say it whenever it holds";

  // With a host from the start nothing is said.
  Shell hosted;
  // Needs a Shell of its own, since the first one has already used up its window notice.
  hosted.start();
  EXPECT_FALSE(windowNotice(hosted)->isShowing());
  EXPECT_FALSE(generalPage(hosted)->trayNotice()->isVisible());
}

}  // namespace
