#include <QApplication>

#include "QuorvaneApp.h"
#include "platform/UserDefaults.h"
#include "views/kit/AppStyle.h"
#include "views/main/MainWindow.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quorvane"));
  QApplication::setOrganizationDomain(QStringLiteral("velkaris.com"));
  AppStyle::apply(app);

  int status = 0;
  {
    QuorvaneApp quorvane;
    // The window's content starts the store when it is first shown.
    quorvane.window().show();
    status = app.exec();
  }
  // Settings are written at the end of an event-loop turn; changes made while closing come last.
  UserDefaults::standard().synchronize();
  return status;
}
