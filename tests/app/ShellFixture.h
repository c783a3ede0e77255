#pragma once

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <memory>

#include "app/QuorvaneApp.h"
#include "platform/UserDefaults.h"
#include "platform/linux/NoUpdater.h"
#include "services/AskRunner.h"
#include "services/ChatArchive.h"

// Shared by the shell's tests and benchmarks.
// The application started in a temporary home with inert stores and a tray host the test
// switches on and off.
struct Shell {
  QTemporaryDir home;
  std::unique_ptr<UserDefaults> defaults;
  std::shared_ptr<bool> trayHost = std::make_shared<bool>(true);
  bool realRunner = false;  // the real child-process runner instead of one that starts nothing
  QStringList log;
  std::unique_ptr<QuorvaneApp> app;

  QString path(const QString& relative) const { return home.path() + QLatin1Char('/') + relative; }

  AppServices services() {
    defaults = std::make_unique<UserDefaults>(QString::fromLatin1(UserDefaults::kAppDomain), path(QStringLiteral("config")));
    AppServices s;
    s.defaults = defaults.get();
    s.migration.formerSettings = path(QStringLiteral("former/com.velkaris.nivalo.json"));
    s.migration.formerData = path(QStringLiteral("share/Nivalo"));
    s.migration.newData = path(QStringLiteral("share/Quorvane"));
    s.ask = [this] {
      AskServices ask = AskServices::inert(defaults.get());
      ask.archive = ChatArchive::open(path(QStringLiteral("share/Quorvane/Chats")), [](const QString&) {});
      if (realRunner) ask.runner = std::make_shared<ProcessRunner>();
      // The tools are refused to an administrator; the caller stands in for a user.
      ask.uid = 1000;
      const QString work = path(QStringLiteral("work"));
      QDir().mkpath(work);
      ask.workingFolder = [work] { return AskWorkFolder::Result{work, {}}; };
      return ask;
    };
    s.processes = ProcessListServices::inert(defaults.get());
    s.trayAvailable = [host = trayHost] { return *host; };
    s.updater = std::make_shared<NoUpdater>();
    s.log = [this](const QString& line) { log.append(line); };
    return s;
  }
  void start() { app = std::make_unique<QuorvaneApp>(services()); }
  // Settings stored before the start, as a former run would have left them.
  void preset(const QVariantMap& values) const {
    UserDefaults settings(QString::fromLatin1(UserDefaults::kAppDomain), path(QStringLiteral("config")));
    settings.setObjects(values);
  }
  ~Shell() {
    app.reset();
    QGuiApplication::setQuitOnLastWindowClosed(true);
  }
};

