/*
 * Builds the widget application on the first call with its platform, distribution name and style;
 * a QApplication that already exists is returned untouched.
 */
#include "BenchApplication.h"

#include <QApplication>

#include "models/SignatureInfo.h"
#include "platform/OSRelease.h"
#include "views/kit/AppStyle.h"

QApplication& benchApplication() {
  static QApplication* app = [] {
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return existing;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static because Qt refers to argc and argv as long as the application lives.
    static int argc = 1;
    static char name[] = "quorvane_bench";
    static char* argv[] = {name, nullptr};
    auto* made = new QApplication(argc, argv);
    setDistributionName(OSRelease::distributionName());
    AppStyle::apply(*made);
    return made;
  }();
  return *app;
}
