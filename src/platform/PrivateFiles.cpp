#include "platform/PrivateFiles.h"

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

bool ensureDirectory(const QString& path) {
  if (path.isEmpty()) return false;
  const QString clean = QDir::cleanPath(QDir(path).absolutePath());
  // Missing parents are made one by one so that each gets 0700, not 0777 less the umask.
  const QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  QString current;
  for (const QString& part : parts) {
    current += QLatin1Char('/') + part;
    const QByteArray native = QFile::encodeName(current);
    if (::mkdir(native.constData(), 0700) == 0) {
      ::chmod(native.constData(), 0700);  // a strict umask may have taken the owner's own bits
      continue;
    }
    struct stat st {};
    if (errno != EEXIST && (::stat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode))) return false;
  }
  const QByteArray native = QFile::encodeName(clean);
  struct stat st {};
  if (::stat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if ((st.st_mode & 07777) != 0700 && st.st_uid == ::geteuid()) return ::chmod(native.constData(), 0700) == 0;
  return true;
}

Read readFile(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  Read result;
  const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    result.state = errno == ENOENT && !entryExists(native) ? Read::State::missing : Read::State::unreadable;
    return result;
  }
  result.state = Read::State::unreadable;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    QFile file;
    if (file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
      result.bytes = file.readAll();
      if (file.error() == QFileDevice::NoError) result.state = Read::State::ok;
    }
  }
  ::close(fd);
  if (result.state != Read::State::ok) result.bytes.clear();
  return result;
}

bool writeAtomically(const QString& path, const QByteArray& bytes, QString* error) {
  const QString folder = QFileInfo(path).absolutePath();
  // Also tightens a folder found looser than 0700.
  if (!ensureDirectory(folder)) {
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
