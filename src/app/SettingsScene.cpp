#include "app/SettingsScene.h"

#include <QDesktopServices>
#include <QFileInfo>

#include "platform/HomeFolder.h"
#include "platform/LoginItem.h"
#include "platform/UserDefaults.h"
#include "services/AppBuild.h"
#include "services/AppLinks.h"
#include "viewmodels/AskStore.h"
#include "viewmodels/ProcessListViewModel.h"
#include "viewmodels/UpdaterState.h"
#include "views/settings/AskSettings.h"
#include "views/settings/GeneralSettings.h"
#include "views/settings/NotificationSettings.h"
#include "views/settings/SettingsWindow.h"
#include "views/settings/UpdateSettings.h"

namespace {

LoginItemHooks::Status statusOf(LoginItem::Status status) {
  switch (status) {
    case LoginItem::Status::enabled: return LoginItemHooks::Status::enabled;
    case LoginItem::Status::disabled: return LoginItemHooks::Status::disabled;
    case LoginItem::Status::requiresApproval: return LoginItemHooks::Status::requiresApproval;
    case LoginItem::Status::unavailable: break;
  }
  return LoginItemHooks::Status::unavailable;
}

LoginItemHooks loginHooks() {
  LoginItemHooks hooks;
  hooks.status = [] { return statusOf(LoginItem::status()); };
  hooks.setEnabled = [](bool enabled) { return LoginItem::setEnabled(enabled); };
  // The desktop's own list of login items is the autostart folder.
  hooks.openLoginItems = [] {
    const QString folder = LoginItem::Environment::current().autostartFolder;
    if (QFileInfo(folder).isDir()) QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
  };
  return hooks;
}

// The address as people read it: the host and path, without the scheme.
QString caption(const QUrl& url) {
  if (url.scheme() == QLatin1String("mailto")) return url.path();
  QString text = url.host() + url.path();
  while (text.endsWith(QLatin1Char('/'))) text.chop(1);
  return text;
}

UpdaterHooks updaterHooks(UpdaterState& state) {
  UpdaterHooks hooks;
  hooks.isConfigured = state.isConfigured();
  hooks.canCheckForUpdates = [&state] { return state.canCheckForUpdates(); };
  hooks.automaticallyChecks = [&state] { return state.automaticallyChecks(); };
  hooks.setAutomaticallyChecks = [&state](bool on) { state.setAutomaticallyChecks(on); };
  hooks.automaticallyDownloads = [&state] { return state.automaticallyDownloads(); };
  hooks.setAutomaticallyDownloads = [&state](bool on) { state.setAutomaticallyDownloads(on); };
  hooks.lastCheck = [&state] { return state.updater().lastUpdateCheckDate(); };
  hooks.checkForUpdates = [&state] { state.checkForUpdates(); };
  hooks.version = AppBuild::version();
  hooks.build = AppBuild::buildNumber();
  hooks.site = {AppLinks::site(), caption(AppLinks::site())};
  hooks.support = {AppLinks::support(), caption(AppLinks::support())};
  hooks.privacy = {AppLinks::privacy(), caption(AppLinks::privacy())};
  hooks.changelog = AppLinks::changelog();
  hooks.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  return hooks;
}

}  // namespace

std::unique_ptr<SettingsWindow> makeSettingsWindow(ProcessListViewModel& model, AskStore& ask, UpdaterState& updater,
                                                   UserDefaults& defaults) {
  auto* updates = new UpdateSettings(updaterHooks(updater));
  for (auto signal : {&UpdaterState::canCheckForUpdatesChanged, &UpdaterState::automaticallyChecksChanged,
                      &UpdaterState::automaticallyDownloadsChanged})
    QObject::connect(&updater, signal, updates, &UpdateSettings::refresh);
  QList<QWidget*> pages = {
      new GeneralSettings(model, loginHooks()),
      new AskSettings(ask),
      new NotificationSettings(model, realHomeDirectory()),
      updates,
  };
  return std::make_unique<SettingsWindow>(defaults, pages);
}
