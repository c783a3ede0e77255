#include "SettingsScene.h"

#include <QCoreApplication>
#include <QDesktopServices>

#include "platform/HomeFolder.h"
#include "platform/UserDefaults.h"
#include "viewmodels/AskStore.h"
#include "viewmodels/ProcessListViewModel.h"
#include "views/settings/AskSettings.h"
#include "views/settings/GeneralSettings.h"
#include "views/settings/NotificationSettings.h"
#include "views/settings/SettingsWindow.h"
#include "views/settings/UpdateSettings.h"

namespace {

// This build has no updater: the update controls stay disabled and say so.
UpdaterHooks updaterHooks() {
  UpdaterHooks hooks;
  hooks.isConfigured = false;
  hooks.version = QCoreApplication::applicationVersion();
#ifdef QUORVANE_BUILD
  hooks.build = QStringLiteral(QUORVANE_BUILD);
#endif
  hooks.site = {QUrl(QStringLiteral("https://quorvane.app")), QStringLiteral("quorvane.app")};
  hooks.support = {QUrl(QStringLiteral("mailto:support@quorvane.app")), QStringLiteral("support@quorvane.app")};
  hooks.privacy = {QUrl(QStringLiteral("https://quorvane.app/privacy")), QStringLiteral("quorvane.app/privacy")};
  hooks.changelog = QUrl(QStringLiteral("https://quorvane.app/#changelog"));
  hooks.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  return hooks;
}

}  // namespace

std::unique_ptr<SettingsWindow> makeSettingsWindow(ProcessListViewModel& model, AskStore& ask) {
  // The login item is wired here once the application has one; without it the switch is off.
  LoginItemHooks login;
  QList<QWidget*> pages = {
      new GeneralSettings(model, login),
      new AskSettings(ask),
      new NotificationSettings(model, realHomeDirectory()),
      new UpdateSettings(updaterHooks()),
  };
  return std::make_unique<SettingsWindow>(UserDefaults::standard(), pages);
}
