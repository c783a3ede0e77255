#include "platform/PrivateFiles.h"

#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PrivateFiles {

namespace {

bool entryExists(const QByteArray& native) {
  struct stat st {};
  return ::lstat(native.constData(), &st) == 0;
}

}  // namespace

QString dataDirectory() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Quorvane");
}

QString configDirectory() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Quorvane");
}

bool ensureDirectory(const QString& path, Folder folder) {
  if (path.isEmpty()) return false;
  const QString clean = QDir::cleanPath(QDir(path).absolutePath());
  const QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  // Walked by descriptor: missing parts are made one by one so that each gets 0700, not 0777
  // less the umask, and the modes are set on the folders opened, never through a path again.
  int current = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  bool created = false;
  for (qsizetype i = 0; i < parts.size() && current >= 0; ++i) {
    const QByteArray name = QFile::encodeName(parts.at(i));
    const bool last = i + 1 == parts.size();
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (last ? O_NOFOLLOW : 0);
    created = false;
    int next = ::openat(current, name.constData(), flags);
    if (next < 0 && errno == ENOENT) {
      if (::mkdirat(current, name.constData(), 0700) == 0) created = true;
      else if (errno != EEXIST) next = -1;
      // One just made is never reached through a link either.
      next = ::openat(current, name.constData(), flags | (created ? O_NOFOLLOW : 0));
    }
    ::close(current);
    current = next;
    if (current >= 0 && created) ::fchmod(current, 0700);  // a strict umask may have taken the owner's own bits
  }
  if (current < 0) return false;
  struct stat st {};
  bool ok = ::fstat(current, &st) == 0 && S_ISDIR(st.st_mode);
  if (ok && folder == Folder::own && !created && (st.st_mode & 07777) != 0700 && st.st_uid == ::geteuid())
    ok = ::fchmod(current, 0700) == 0;
  ::close(current);
  return ok;
}

Read readFile(const QString& path, qint64 maxBytes) {
  Read result;
  RegularFile::Read file = RegularFile::read(path, maxBytes);
  if (file.error == 0) {
    result.state = Read::State::ok;
    result.bytes = std::move(file.bytes);
  } else {
    result.state = file.error == ENOENT && !entryExists(QFile::encodeName(path)) ? Read::State::missing
                                                                                  : Read::State::unreadable;
    result.tooLarge = file.error == EFBIG;
  }
  return result;
}

bool writeAtomically(const QString& path, const QByteArray& bytes, QString* error, Folder kind) {
  const QString folder = QFileInfo(path).absolutePath();
  // Also tightens an own folder found looser than 0700.
  if (!ensureDirectory(folder, kind)) {
    if (error) *error = QStringLiteral("Could not create the folder %1").arg(folder);
    return false;
  }
  // A fresh file beside the target, renamed over the path: rename replaces a link itself.
  QTemporaryFile file(folder + QLatin1Char('/') + QFileInfo(path).fileName() + QStringLiteral(".XXXXXX"));
  if (!file.open()) {
    if (error) *error = file.errorString();
    return false;
  }
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  if (file.write(bytes) != bytes.size() || !file.flush() || ::fsync(file.handle()) != 0) {
    if (error) *error = file.errorString();
    return false;
  }
  if (::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) != 0) {
    if (error) *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
  }
  file.setAutoRemove(false);
  return true;
}

QString moveAside(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  if (!entryExists(native)) return {};
  QString target = path + QStringLiteral(".bad");
  for (int n = 2; entryExists(QFile::encodeName(target)); ++n) target = path + QStringLiteral(".bad-%1").arg(n);
  return ::rename(native.constData(), QFile::encodeName(target).constData()) == 0 ? target : QString();
}

}  // namespace PrivateFiles
