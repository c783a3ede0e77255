#include "platform/PrivateFiles.h"

#include "platform/RegularFile.h"
#include "platform/StoredFileNotices.h"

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
  // O_PATH: a folder on the way may grant passage without reading (a 0711 home's parent).
  int current = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  bool created = false;
  for (qsizetype i = 0; i < parts.size() && current >= 0; ++i) {
    const QByteArray name = QFile::encodeName(parts.at(i));
    const bool last = i + 1 == parts.size();
    const int flags = O_PATH | O_DIRECTORY | O_CLOEXEC | (last ? O_NOFOLLOW : 0);
    created = false;
    int next = ::openat(current, name.constData(), flags);
    if (next < 0 && last && (errno == ELOOP || errno == ENOTDIR)) {
      // The user's own layout (a dotfiles folder linked in): a link to a folder of the user's is
      // followed, and the link itself is left as it is.
      struct stat link {};
      if (::fstatat(current, name.constData(), &link, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(link.st_mode)) {
        next = ::openat(current, name.constData(), flags & ~O_NOFOLLOW);
        struct stat target {};
        if (next >= 0 && (::fstat(next, &target) != 0 || target.st_uid != ::geteuid())) {
          ::close(next);
          next = -1;
        }
      }
    } else if (next < 0 && errno == ENOENT) {
      if (::mkdirat(current, name.constData(), 0700) == 0) created = true;
      else if (errno != EEXIST) next = -1;
      // One just made is never reached through a link either.
      next = ::openat(current, name.constData(),
                      created ? O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW : flags);
    }
    ::close(current);
    current = next;
    if (current >= 0 && created) ::fchmod(current, 0700);  // a strict umask may have taken the owner's own bits
  }
  if (current < 0) return false;
  struct stat st {};
  // A folder that already exists keeps the mode its owner gave it.
  const bool ok = ::fstat(current, &st) == 0 && S_ISDIR(st.st_mode);
  ::close(current);
  (void)folder;
  return ok;
}

bool isWritableFolder(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  // The owner's write bit says what the owner wants; access() says what this account may do.
  return (st.st_mode & S_IWUSR) && ::access(QFile::encodeName(path).constData(), W_OK | X_OK) == 0;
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

bool writeAtomically(const QString& path, const QByteArray& bytes, QString* error, Folder kind, int* errorNumber) {
  // The system's own reason, taken before anything else can change errno.
  const auto failWith = [&](int number) {
    if (errorNumber) *errorNumber = number;
    if (error) *error = QString::fromLocal8Bit(std::strerror(number));
    return false;
  };
  const QString folder = QFileInfo(path).absolutePath();
  if (!ensureDirectory(folder, kind)) {
    if (errorNumber) *errorNumber = errno;
    if (error) *error = QStringLiteral("Could not create the folder %1").arg(folder);
    return false;
  }
  // A folder its owner made read-only is left so, by every account (root too).
  if (!isWritableFolder(folder)) {
    if (errorNumber) *errorNumber = EACCES;
    if (error) *error = QStringLiteral("The folder %1 is read-only").arg(folder);
    // Said once: the user chose it, and the app keeps to it.
    if (kind == Folder::own)
      StoredFileNotices::record(QStringLiteral("%1 is read-only, so nothing is saved there").arg(folder));
    return false;
  }
  // A fresh file beside the target, renamed over the path: rename replaces a link itself.
  QTemporaryFile file(folder + QLatin1Char('/') + QFileInfo(path).fileName() + QStringLiteral(".XXXXXX"));
  if (!file.open()) {
    const int number = errno;
    if (errorNumber) *errorNumber = number;
    if (error) *error = file.errorString();
    return false;
  }
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  // Written past Qt's buffer, so a full disk is told by its own errno.
  const char* data = bytes.constData();
  qint64 left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(file.handle(), data, std::size_t(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return failWith(n < 0 ? errno : ENOSPC);
    data += n;
    left -= n;
  }
  if (::fsync(file.handle()) != 0) return failWith(errno);
  if (::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
    return failWith(errno);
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
