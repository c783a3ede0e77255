#pragma once

#include <QApplication>

#include "views/kit/AppStyle.h"

// The one widget application of the benchmark binary, offscreen unless told otherwise; null
// when a benchmark without widgets made a core application first.
inline QApplication* benchApplication() {
  static QApplication* app = [] {
    if (QCoreApplication::instance()) return qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "quorvane_bench";
    static char* argv[] = {name, nullptr};
    auto* made = new QApplication(argc, argv);
    AppStyle::apply(*made);
    return made;
  }();
  return app;
}
