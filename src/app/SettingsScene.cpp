/*
 * Builds the settings window and ties its pages to the stores and the desktop. The login and
 * update pages receive structs of callables, so they reach the autostart entry, the updater and
 * the link opener only through those. Values read once are copied into the struct, while values
 * that can change are lambdas asked at each call. Change signals from the update state make the
 * update page read its lambdas again.
 */
#include "app/SettingsScene.h"

#include <QDateTime>
#include <QDir>
#include <QUrl>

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
#include "views/kit/DesktopHandoff.h"

namespace {

// The address as people read it: no scheme, no trailing slash.
QString caption(const QUrl& url) {
  // A mailto URL has no host; the mail address is its path.
  if (url.scheme() == QLatin1String("mailto")) return url.path();
  // Port, query and fragment are left out. A path of "/help/" shows as the host followed by
  // "/help", and a bare "/" leaves the host alone.
  QString text = url.host() + url.path();
  if (text.endsWith(QLatin1Char('/'))) text.chop(1);
  return text;
}

// There is no default case, so a compiler can warn when a status is added without a mapping; a
// value outside the enum falls through to unavailable.
LoginItemHooks::Status hookStatus(LoginItem::Status status) {
  switch (status) {
    case LoginItem::Status::enabled: return LoginItemHooks::Status::enabled;
    case LoginItem::Status::disabled: return LoginItemHooks::Status::disabled;
    case LoginItem::Status::requiresApproval: return LoginItemHooks::Status::requiresApproval;
    case LoginItem::Status::unavailable: return LoginItemHooks::Status::unavailable;
  }
  return LoginItemHooks::Status::unavailable;
}

}  // namespace

LoginItemHooks loginItemHooks() {
  LoginItemHooks hooks;
  // Asked at each call, so a change made outside the application shows at the next read.
  hooks.status = [] { return hookStatus(LoginItem::status()); };
  hooks.setEnabled = [](bool enabled) { return LoginItem::setEnabled(enabled); };
  // No approval step exists here; the nearest thing is the folder the entries live in.
  hooks.openLoginItems = [] {
    const QString folder = LoginItem::Environment::current().autostartFolder;
    // With no folder yet there is nothing to show, and the call does nothing.
    if (QDir(folder).exists()) DesktopHandoff::openUrl(QUrl::fromLocalFile(folder));
  };
  return hooks;
}

// The lambdas hold updates by reference, so it must outlive the returned struct and every copy of
// it.
UpdaterHooks updaterHooks(UpdaterState& updates) {
  UpdaterHooks hooks;
  // Read once here: a later change to this flag does not reach hooks already handed out.
  hooks.isConfigured = updates.isConfigured();
  hooks.canCheckForUpdates = [&updates] { return updates.canCheckForUpdates(); };
  hooks.automaticallyChecks = [&updates] { return updates.automaticallyChecks(); };
  hooks.setAutomaticallyChecks = [&updates](bool on) { updates.setAutomaticallyChecks(on); };
  hooks.automaticallyDownloads = [&updates] { return updates.automaticallyDownloads(); };
  hooks.setAutomaticallyDownloads = [&updates](bool on) { updates.setAutomaticallyDownloads(on); };
  hooks.lastCheck = [&updates] { return updates.updater().lastUpdateCheckDate(); };
  hooks.checkForUpdates = [&updates] { updates.checkForUpdates(); };
  hooks.version = AppBuild::version();
  hooks.build = AppBuild::buildNumber();
  hooks.site = {AppLinks::site(), caption(AppLinks::site())};
  hooks.support = {AppLinks::support(), caption(AppLinks::support())};
  hooks.privacy = {AppLinks::privacy(), caption(AppLinks::privacy())};
  hooks.changelog = AppLinks::changelog();
  hooks.openUrl = [](const QUrl& url) { DesktopHandoff::openUrl(url); };
  hooks.now = [] { return QDateTime::currentDateTimeUtc(); };
  return hooks;
}

std::unique_ptr<SettingsWindow> makeSettingsWindow(ProcessListViewModel& model, AskStore& ask, UpdaterState& updates,
                                                   UserDefaults& defaults) {
  // Made ahead of the list because the connections need its pointer. As the receiver it also
  // bounds them: Qt drops a connection when either end is destroyed.
  auto* updatePage = new UpdateSettings(updaterHooks(updates));
  // The page reads the update state again whenever it reports a change (a check that ends).
  for (auto signal : {&UpdaterState::canCheckForUpdatesChanged, &UpdaterState::automaticallyChecksChanged,
                      &UpdaterState::automaticallyDownloadsChanged})
    QObject::connect(&updates, signal, updatePage, &UpdateSettings::refresh);
  // The pages are created without a parent; their pointers pass to the window below.
  QList<QWidget*> pages = {
      new GeneralSettings(model, loginItemHooks()),
      new AskSettings(ask),
      new NotificationSettings(model, realHomeDirectory()),
      updatePage,
  };
  return std::make_unique<SettingsWindow>(defaults, pages);
}
