#pragma once

#include <QVariant>
#include <functional>
#include <memory>

#include "platform/SystemLog.h"
#include "platform/Updater.h"
#include "services/LegacyMigration.h"
#include "viewmodels/AskServices.h"
#include "viewmodels/ProcessListServices.h"

class UserDefaults;

// Everything the application shell asks of the machine, so tests start it in a temporary home
// with inert stores, a tray host of their choosing and a fake updater.
struct AppServices {
  UserDefaults* defaults = nullptr;  // the application's settings
  LegacyMigration::Locations migration;
  // The Ask store's services with the chat archive it opens. Called after the migration, so the
  // archive sees the copied chats and the store the imported settings.
  std::function<AskServices()> ask;
  ProcessListServices processes;
  std::function<bool()> trayAvailable;  // empty: ask the desktop
  std::shared_ptr<Updater> updater;
  QVariant updateKey;  // the build's update key; configured only by the rule of AppBuild
  LogSink log;

  static AppServices live();
};
