/*
 * Chooses a private working directory and makes it ready, preferring the runtime folder and
 * falling back to the cache under the home folder. Both entry points decide with isOwnFolder, so
 * location() names the folder prepare() builds as long as the runtime folder does not change in
 * between. prepare() works down from the chosen base one folder at a time and returns the first
 * failure as a finished sentence.
 */
#include "services/AskWorkFolder.h"

#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace AskWorkFolder {

namespace {

// Uses lstat, so a link fails the S_ISDIR test even when it points to a folder the user owns.
bool isOwnFolder(const QString& path, uid_t uid) {
  struct stat st {};
  if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == uid;
}

QString failure(const QString& path, const QString& reason) {
  return QStringLiteral("Quorvane could not use its private working folder %1: %2.").arg(path, reason);
}

// Creates `path` when absent and checks that it is a real folder of the user's.
QString ensureOwnFolder(const QString& path, uid_t uid) {
  const QByteArray native = QFile::encodeName(path);
  struct stat st {};
  if (::lstat(native.constData(), &st) != 0) {
    if (errno != ENOENT) return failure(path, QString::fromLocal8Bit(std::strerror(errno)));
    // EEXIST is accepted because another process may make the folder after the first lstat. The
    // second lstat then fills st, so the checks below judge whatever is there now.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
      return failure(path, QStringLiteral("it could not be created (%1)").arg(QString::fromLocal8Bit(std::strerror(errno))));
    if (::lstat(native.constData(), &st) != 0) return failure(path, QString::fromLocal8Bit(std::strerror(errno)));
  }
  if (S_ISLNK(st.st_mode)) return failure(path, QStringLiteral("it is a link"));
  if (!S_ISDIR(st.st_mode)) return failure(path, QStringLiteral("it is not a folder"));
  if (st.st_uid != uid) return failure(path, QStringLiteral("it belongs to another user"));
  return {};
}

}  // namespace

QString location(const QString& runtimeDirectory, const QString& home, uid_t uid) {
  if (isOwnFolder(runtimeDirectory, uid)) return runtimeDirectory + QStringLiteral("/quorvane/ask");
  return home + QStringLiteral("/.cache/Quorvane/ask");
}

Result prepare(const QString& runtimeDirectory, const QString& home, uid_t uid) {
  QString base;
  QStringList parts;
  if (isOwnFolder(runtimeDirectory, uid)) {
    base = runtimeDirectory;
    parts = {QStringLiteral("quorvane"), QStringLiteral("ask")};
  } else {
    // A relative home would make the result depend on the process's current directory.
    if (home.isEmpty() || !home.startsWith(QLatin1Char('/')))
      return {{}, QStringLiteral("Quorvane could not use a private working folder: the home folder is unknown.")};
    base = home;
    parts = {QStringLiteral(".cache"), QStringLiteral("Quorvane"), QStringLiteral("ask")};
  }
  QString path = base;
  // Each level passes its checks before the next is made inside it.
  for (const QString& part : parts) {
    path += QLatin1Char('/') + part;
    if (QString error = ensureOwnFolder(path, uid); !error.isEmpty()) return {{}, error};
  }
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return {{}, failure(path, QStringLiteral("it vanished"))};
  // Only the last folder must be closed to others: 0755 & 077 leaves 055 and is refused, 0700
  // leaves 0.
  if ((st.st_mode & 077) != 0) return {{}, failure(path, QStringLiteral("other users can open it"))};
  return {path, {}};
}

}  // namespace AskWorkFolder
