#include <QApplication>

#include <cstdio>
#include <cstdlib>

#include "app/QuorvaneApp.h"
#include "models/SignatureInfo.h"
#include "platform/DescriptorLimit.h"
#include "platform/OSRelease.h"
#include "platform/QuitSignals.h"
#include "platform/SessionBus.h"
#include "platform/SessionPlatform.h"
#include "platform/SingleInstance.h"
#include "platform/UserDefaults.h"
#include "services/AppBuild.h"
#include "viewmodels/BackgroundPools.h"
#include "views/kit/AppStyle.h"
#include "views/main/MainWindow.h"

int main(int argc, char** argv) {
  // Before any thread starts: the scan keeps a file of every process open.
  DescriptorLimit::raise();
  // Before Qt first reaches the session bus, which the application object may already do.
  SessionBus::guardStart(1500);
  const QByteArray platforms = SessionPlatform::preferred(QProcessEnvironment::systemEnvironment());
  if (!platforms.isEmpty()) qputenv("QT_QPA_PLATFORM", platforms);
  QApplication app(argc, argv);
  // The programs it starts choose for themselves.
  if (!platforms.isEmpty()) qunsetenv("QT_QPA_PLATFORM");
  setDistributionName(OSRelease::distributionName());
  QApplication::setApplicationName(QStringLiteral("Quorvane"));
  QApplication::setApplicationVersion(AppBuild::version());
  QApplication::setOrganizationDomain(QStringLiteral("velkaris.com"));
  QApplication::setDesktopFileName(QStringLiteral("com.velkaris.quorvane"));
  AppStyle::apply(app);

  // One copy per user: a second start brings the running window forward and leaves, before it
  // reads or writes anything of the user's. Without a bus that answers, copies meet by the socket.
  SingleInstance instance(QString::fromLatin1(SingleInstance::kService), SingleInstance::defaultSocketPath(),
                          SessionBus::connect());
  switch (instance.claim()) {
    case SingleInstance::Outcome::primary: break;
    case SingleInstance::Outcome::handedOff: return 0;
    case SingleInstance::Outcome::noAnswer:
      std::fprintf(stderr, "Quorvane is already running but did not answer: %s\n",
                   qUtf8Printable(instance.problem()));
      return 1;
  }

  int status = 0;
  {
    // A logout's SIGTERM (or SIGHUP, SIGINT) quits as the menu does, ending every tool's group;
    // one that comes while the application starts waits in the pipe for the event loop.
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, &app, [] { QApplication::quit(); });
    QuorvaneApp quorvane;
    QObject::connect(&instance, &SingleInstance::activated, &quorvane, &QuorvaneApp::showMainWindow);
    // The window's content starts the store when it is first shown.
    quorvane.window().show();
    status = QApplication::exec();
    // A write that did not finish within the quit budget must not hold the exit in destructors.
    if (!quorvane.shutdown() || !settleBackgroundWork(2000)) {
      UserDefaults::standard().synchronize();
      std::_Exit(status);
    }
  }
  // Settings are written at the end of an event-loop turn; changes made while closing come last.
  UserDefaults::standard().synchronize();
  return status;
}
