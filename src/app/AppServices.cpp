#include "app/AppServices.h"

#include <QGuiApplication>

#include "platform/UserDefaults.h"
#include "platform/linux/NoUpdater.h"
#include "services/AppBuild.h"
#include "services/ChatArchive.h"

AppServices AppServices::live() {
  AppServices s;
  s.defaults = &UserDefaults::standard();
  s.migration = LegacyMigration::Locations::standard();
  s.chatDirectory = ChatArchive::defaultDirectory();
  s.processes = ProcessListServices::live();
  // The store library has no GUI: whether the application is in front is answered here.
  s.processes.isApplicationActive = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
  s.updater = std::make_shared<NoUpdater>();
  s.updateKey = AppBuild::updateKey();
  s.log = SystemLog::errorSink(QStringLiteral("app"));
  return s;
}
