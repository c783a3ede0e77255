/*
 * Supplies tests with fixtures, folders of particular kinds, waiting and a fixed locale and time
 * zone. The folder functions try candidates in order and return an empty string when none fits, so
 * callers must check the result before building paths on it. Whether a place is temporary is
 * judged on canonical paths, so a link that leads into /tmp counts as being there.
 */
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "services/AskRunner.h"

namespace testsupport {

QString fixture(const QString& relative) {
  return QStringLiteral(QUORVANE_FIXTURES) + QLatin1Char('/') + relative;
}

// Links are copied as links, not as what they point to. No overwrite option is given, so a file
// already present in the target makes the copy throw.
void copyFixture(const QString& relative, const QString& folder) {
  namespace fs = std::filesystem;
  fs::copy(fixture(relative).toStdString(), folder.toStdString(),
           fs::copy_options::recursive | fs::copy_options::copy_symlinks);
}

// Queued events are handled between checks, so the predicate may depend on signals and timers of
// this thread. An unset or zero scale counts as 1; a scale of 3 turns 1000 ms into 3000.
bool waitUntil(const std::function<bool()>& predicate, int timeoutMs) {
  // The limit only stops a hang; a sanitizer build on a loaded machine runs several times slower.
  static const int scale = std::max(1, qEnvironmentVariableIntValue("QUORVANE_TEST_WAIT_SCALE"));
  QDeadlineTimer deadline(qint64(timeoutMs) * scale);
  // At least one turn of the event loop, however long a busy machine kept this thread off the CPU.
  bool turned = false;
  while (!predicate()) {
    if (turned && deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    turned = true;
    QThread::msleep(2);
  }
  return true;
}

namespace {

// The slash added to each root keeps /tmpfiles from matching /tmp.
bool inTemporaryLocation(const QString& canonical) {
  QStringList roots{QStringLiteral("/tmp"), QStringLiteral("/var/tmp"), QStringLiteral("/dev/shm"),
                    QStringLiteral("/private/tmp")};
  const QString temp = QDir(QDir::tempPath()).canonicalPath();
  // canonicalPath() is empty for a folder that does not exist, and an empty root would match every
  // absolute path.
  if (!temp.isEmpty() && temp != QLatin1String("/")) roots.append(temp);
  for (const QString& root : roots)
    if (canonical == root || canonical.startsWith(root + QLatin1Char('/'))) return true;
  return false;
}

}  // namespace

QStringList candidatesOutsideTemporaryLocations() {
  // HOME, TMPDIR and the build folder may each be under /tmp: the first candidate that is not wins.
  QStringList candidates{QDir::homePath() + QStringLiteral("/.cache/quorvane-tests"),
                         QStringLiteral(QUORVANE_BINARY_DIR "/test-scratch")};
  if (const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR"); runtime.startsWith(QLatin1Char('/')))
    candidates.append(runtime + QStringLiteral("/quorvane-tests"));
  candidates.append(QDir::currentPath() + QStringLiteral("/quorvane-tests"));
  return candidates;
}

QString folderOutsideTemporaryLocations() {
  // Chosen once per process: later calls return the same folder, or the same empty string, even if
  // HOME changes.
  static const QString chosen = [] {
    for (const QString& candidate : candidatesOutsideTemporaryLocations()) {
      // Judged before anything is made, so a temporary candidate leaves no folder behind.
      QString existing = candidate;
      // Climbs to the nearest ancestor that exists, as canonicalPath() needs a real folder. With
      // /home/ann/.cache missing, the first candidate is judged by /home/ann. The climb stops at
      // "/", which is its own parent.
      while (!QFileInfo::exists(existing) && existing != QFileInfo(existing).absolutePath())
        existing = QFileInfo(existing).absolutePath();
      const QString canonicalExisting = QDir(existing).canonicalPath();
      if (canonicalExisting.isEmpty() || inTemporaryLocation(canonicalExisting)) continue;
      if (!QDir().mkpath(candidate)) continue;
      // Checked again on the finished folder.
      const QString canonical = QDir(candidate).canonicalPath();
      if (!canonical.isEmpty() && !inTemporaryLocation(canonical) && QFileInfo(canonical).isWritable())
        return canonical;
    }
    return QString();
  }();
  return chosen;
}

QString noFolderOutsideTemporaryLocations() {
  return QStringLiteral("no writable folder outside the temporary locations (tried %1)")
      .arg(candidatesOutsideTemporaryLocations().join(QStringLiteral(", ")));
}

// Walks from the path up to "/", and each step needs the execute bit for others. A folder with
// mode 0755 inside one with 0700 is therefore out of reach.
bool othersCanReach(const QString& path) {
  QString current = QFileInfo(path).absoluteFilePath();
  while (true) {
    const QFileInfo info(current);
    if (!info.exists() || !(info.permissions() & QFileDevice::ExeOther)) return false;
    const QString parent = info.absolutePath();
    if (parent == current) return true;
    current = parent;
  }
}

QString folderOthersCanReach() {
  for (const QString& candidate : {QDir::tempPath(), QStringLiteral("/tmp"), QStringLiteral("/var/tmp")}) {
    const QString canonical = QDir(candidate).canonicalPath();
    if (!canonical.isEmpty() && othersCanReach(canonical) && QFileInfo(canonical).isWritable()) return canonical;
  }
  return {};
}

QString rootOwnedFolder() {
  for (const char* candidate : {"/var/cache", "/var/lib", "/run"}) {
    const QString folder = QString::fromLatin1(candidate) + QStringLiteral("/quorvane-tests");
    // An ordinary account usually cannot create these, so the result is then empty unless the
    // folder already exists.
    if (!QDir().mkpath(folder)) continue;
    return folder;
  }
  return {};
}

void drainBackgroundWork() {
  // The two pools are waited for in turn, up to ten seconds each.
  QThreadPool::globalInstance()->waitForDone(10000);
  askThreadPool()->waitForDone(10000);
}

void pinEnvironment() {
  qputenv("TZ", "UTC");
  // Makes the C library take up the TZ just set.
  tzset();
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  // Sends QStandardPaths' writable locations to test folders, away from the account's real
  // settings.
  QStandardPaths::setTestModeEnabled(true);
}

}  // namespace testsupport
