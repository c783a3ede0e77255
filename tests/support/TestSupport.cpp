#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocale>
#include <QStandardPaths>
#include <QThread>
#include <QThreadPool>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "services/AskRunner.h"

namespace testsupport {

QString fixture(const QString& relative) {
  return QStringLiteral(QUORVANE_FIXTURES) + QLatin1Char('/') + relative;
}

void copyFixture(const QString& relative, const QString& folder) {
  namespace fs = std::filesystem;
  fs::copy(fixture(relative).toStdString(), folder.toStdString(),
           fs::copy_options::recursive | fs::copy_options::copy_symlinks);
}

bool waitUntil(const std::function<bool()>& predicate, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!predicate()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  return true;
}

QString folderOutsideTemporaryLocations() {
  const QString folder = QDir::homePath() + QStringLiteral("/.cache/quorvane-tests");
  QDir().mkpath(folder);
  return folder;
}

QString rootOwnedFolder() {
  for (const char* candidate : {"/var/cache", "/var/lib", "/run"}) {
    const QString folder = QString::fromLatin1(candidate) + QStringLiteral("/quorvane-tests");
    if (!QDir().mkpath(folder)) continue;
    return folder;
  }
  return {};
}

void drainBackgroundWork() {
  QThreadPool::globalInstance()->waitForDone(10000);
  askThreadPool()->waitForDone(10000);
}

void pinEnvironment() {
  qputenv("TZ", "UTC");
  tzset();
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  QStandardPaths::setTestModeEnabled(true);
}

}  // namespace testsupport
