// The four settings pages over the canned machine and an Ask store with a fake claude tool.
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "ShotRegistry.h"
#include "ShotStore.h"
#include "app/SettingsScene.h"
#include "platform/linux/NoUpdater.h"
#include "platform/UserDefaults.h"
#include "services/AppBuild.h"
#include "viewmodels/UpdaterState.h"
#include "viewmodels/AskStore.h"
#include "viewmodels/ProcessListViewModel.h"
#include "views/settings/AskSettings.h"
#include "views/settings/GeneralSettings.h"
#include "views/settings/NotificationSettings.h"
#include "views/settings/SettingsWindow.h"
#include "views/settings/UpdateSettings.h"

namespace {

// One temporary folder for the settings and the fake tool. It is a function static, made on first
// use and removed when the program exits.
QTemporaryDir& scratch() {
  static QTemporaryDir dir;
  return dir;
}

UserDefaults& shotDefaults() {
  // Calling scratch() here completes the folder before the defaults exist, so it is also destroyed
  // after them.
  static UserDefaults defaults(QStringLiteral("settings-shot"), scratch().path());
  return defaults;
}

// A claude tool in a private folder (codex is left out, so its card offers Locate), detected
// before the shot is taken.
AskStore* askStore(QObject* owner) {
  const QString bin = scratch().path() + QStringLiteral("/bin");
  QDir().mkpath(bin);
  QFile tool(bin + QStringLiteral("/claude"));
  if (tool.open(QIODevice::WriteOnly)) {
    // The script answers any call with a version line, so detection has a version to show without
    // the real tool.
    tool.write("#!/bin/sh\necho '2.0.14 (Claude Code)'\n");
    tool.close();
    // Without the execute bit the script couldn't be run. If the file couldn't be opened, this
    // block is skipped and detection finds an empty folder.
    tool.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  AskServices services = AskServices::inert(&shotDefaults());
  // The private folder is the only one searched, so tools installed on this machine don't change
  // the picture.
  services.tools.searchDirectories = {bin};
  services.uid = 1000;  // detection is skipped in administrator mode
  // The three consent values are stored before the AskStore is built on the same defaults. The
  // date is fixed, so the page reads the same on every run.
  shotDefaults().setObject(true, QStringLiteral("AskConsentGranted"));
  shotDefaults().setObject(QStringLiteral("Anthropic"), QStringLiteral("AskConsentVendor"));
  shotDefaults().setObject(QDateTime(QDate(2026, 3, 1), QTime(9, 15), Qt::UTC), QStringLiteral("AskConsentDate"));
  auto* store = new AskStore(std::move(services));
  store->setParent(owner);
  store->detectProviders();
  QEventLoop loop;
  QTimer::singleShot(5000, &loop, &QEventLoop::quit);
  // The loop is the context object, so the connection ends with it and the lambda can't run after
  // this function has returned.
  QObject::connect(store, &AskStore::isDetectingChanged, &loop, [&] {
    if (!store->isDetecting()) loop.quit();
  });
  // Detection may already be over, and a loop entered then would have no signal left to end it and
  // would sit out the full five seconds.
  if (store->isDetecting()) loop.exec();
  return store;
}

// Builds all four pages whichever tab is wanted. The tag only picks the one in front, and it goes
// through the stored setting, so it has to be written before the window is constructed.
QWidget* window(const QString& tag) {
  ProcessListViewModel* model = ShotStore::fixture(nullptr);
  // Works on a copy, since muting may change the store's own findings during the loop. It mutes
  // three at most, or as many as there are. The two fixed ids below add one finding absent from
  // this machine and one with an unknown rule.
  const QList<Finding> findings = model->findings();
  for (int i = 0; i < findings.size() && i < 3; ++i) model->mute(findings[i].id());
  model->mute(QStringLiteral("volatileLocation#path:/home/me/.cache/tmp/updater"));
  model->mute(QStringLiteral("retiredRule#name:helper"));
  shotDefaults().setObject(tag, QLatin1String(SettingsWindow::kTabKey));

  // Owns the Ask store and the updater state while the window doesn't exist yet. It passes to the
  // window at the end, and both go with it.
  auto* holder = new QObject;
  LoginItemHooks login;
  login.status = [] { return LoginItemHooks::Status::enabled; };
  // Accepts the switch and does nothing, so a shot can't change this machine's login items.
  login.setEnabled = [](bool) { return std::nullopt; };
  // The page as the application builds it: this build's version and links, no updater.
  auto* updates = new UpdaterState(std::make_shared<NoUpdater>(), AppBuild::updatesConfigured(AppBuild::updateKey()),
                                   holder);
  // The pages in the braces are built from left to right, and askStore runs its event loop in the
  // middle, so the window appears only once detection has ended or timed out.
  auto* win = new SettingsWindow(shotDefaults(), {
                                                     new GeneralSettings(*model, login),
                                                     new AskSettings(*askStore(holder)),
                                                     new NotificationSettings(*model, QStringLiteral("/home/me")),
                                                     new UpdateSettings(updaterHooks(*updates)),
                                                 });
  model->setParent(win);
  holder->setParent(win);
  return win;
}

[[maybe_unused]] const bool registered = [] {
  ShotRegistry::add({QStringLiteral("settings-general"), QStringLiteral("the settings window on General"),
                     [] { return window(QStringLiteral("general")); }});
  ShotRegistry::add({QStringLiteral("settings-ask"),
                     QStringLiteral("the settings window on Ask & AI: claude found, codex not, consent given"),
                     [] { return window(QStringLiteral("ask")); }});
  ShotRegistry::add({QStringLiteral("settings-notifications"),
                     QStringLiteral("the settings window on Notifications with live, absent and unknown muted findings"),
                     [] { return window(QStringLiteral("notifications")); }});
  ShotRegistry::add({QStringLiteral("settings-updates"), QStringLiteral("the settings window on Updates, no updater"),
                     [] { return window(QStringLiteral("updates")); }});
  return true;
}();

}  // namespace
