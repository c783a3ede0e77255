#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTabBar>

#include "app/ShellFixture.h"
#include "services/AppBuild.h"
#include "views/main/ContentView.h"
#include "views/main/MainWindow.h"
#include "views/main/TitleBar.h"
#include "views/menubar/MenuBarExtra.h"
#include "views/settings/SettingsWindow.h"
#include "views/settings/UpdateSettings.h"
#include "views/settings/SettingsRow.h"

namespace {

// Every way in opens the one window: the title bar's Settings…, the tray menu and a page asked
// for by name (the Ask view's chips), which is stored as the page to show.
TEST(SettingsOpening, EveryOpeningShowsTheOneWindowOnTheAskedPage) {
  Shell shell;
  shell.preset({{QStringLiteral("SettingsTab"), QStringLiteral("notifications")}});
  shell.start();
  EXPECT_EQ(shell.app->settingsWindow(), nullptr);  // made on first use

  shell.app->window().content()->titleBar()->settingsAction()->trigger();
  SettingsWindow* window = shell.app->settingsWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->currentTag(), QStringLiteral("notifications"));

  window->hide();
  for (QAction* action : shell.app->menuBarExtra().menu()->actions())
    if (action->text() == QStringLiteral("Settings\u2026")) action->trigger();
  EXPECT_EQ(shell.app->settingsWindow(), window);
  EXPECT_TRUE(window->isVisible());

  shell.app->openSettings(QStringLiteral("ask"));
  EXPECT_EQ(shell.app->settingsWindow(), window);
  EXPECT_EQ(window->currentTag(), QStringLiteral("ask"));
  EXPECT_EQ(shell.defaults->object(QStringLiteral("SettingsTab")), QVariant(QStringLiteral("ask")));

  // This build has no updater: the Updates page says so and shows the build's version.
  auto* updates = qobject_cast<UpdateSettings*>(window->page(QStringLiteral("updates")));
  ASSERT_NE(updates, nullptr);
  EXPECT_EQ(updates->checkRow()->helper(), std::optional<QString>(QStringLiteral("Not available in this build.")));
  EXPECT_EQ(updates->version(), AppBuild::version());
  EXPECT_EQ(updates->build(), AppBuild::buildNumber());
}

}  // namespace
