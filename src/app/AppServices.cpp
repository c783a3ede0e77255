#include "app/AppServices.h"

#include <QClipboard>
#include <QGuiApplication>

#include "platform/UserDefaults.h"
#include "platform/linux/NoUpdater.h"
#include "services/AppBuild.h"
#include "views/kit/DesktopHandoff.h"

AppServices AppServices::live() {
  AppServices s;
  s.defaults = &UserDefaults::standard();
  s.migration = LegacyMigration::Locations::standard();
  s.ask = [] {
    AskServices ask = AskServices::live();
    // The store library has no GUI: links and the clipboard are the application's.
    ask.openLink = [](const QUrl& url) { DesktopHandoff::openUrl(url); };
    ask.copyText = [](const QString& text) { QGuiApplication::clipboard()->setText(text); };
    return ask;
  };
  s.processes = ProcessListServices::live();
  // The store library has no GUI: whether the application is in front is answered here.
  s.processes.isApplicationActive = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
  s.updater = std::make_shared<NoUpdater>();
  s.updateKey = AppBuild::updateKey();
  s.log = SystemLog::errorSink(QStringLiteral("app"));
  return s;
}
