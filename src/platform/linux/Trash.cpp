#include "platform/Trash.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QUrl>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Trash {

namespace {

constexpr qint64 kMaxCopyBytes = 16 << 20;
constexpr int kMaxAttempts = 10000;

QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// A file descriptor closed on scope exit.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
};

// Opens a Trash folder, creating the Trash private to the user (0700) when it is missing; a
// link in its place is refused so the entries land where the Trash really is.
int openFolder(const QString& path, QString* error) {
  const QString trash = path.left(path.lastIndexOf(QLatin1Char('/')));
  QDir().mkpath(trash.left(trash.lastIndexOf(QLatin1Char('/'))));
  ::mkdir(native(trash).constData(), 0700);
  ::mkdir(native(path).constData(), 0700);
  const int fd = ::open(native(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) *error = QStringLiteral("The Trash folder %1 could not be opened: %2").arg(path, errnoText());
  return fd;
}

bool existsAt(int dirFd, const QByteArray& name) {
  struct stat st {};
  return ::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

QByteArray trashInfo(const QByteArray& originalPath) {
  return QByteArray("[Trash Info]\nPath=") + originalPath.toPercentEncoding("/") +
         QByteArray("\nDeletionDate=") +
         QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() + '\n';
}

bool writeAll(int fd, const QByteArray& bytes) {
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += n;
  }
  return true;
}

struct Folders {
  int files = -1;
  int info = -1;
};

// Reserves a free name by creating its .trashinfo exclusively (the freedesktop way), then
// hands it to place(), which puts the file under files/<name>; EEXIST there tries the next name.
// The original path is shown as text and recorded by its bytes.
std::optional<Entry> reserveAndPlace(const QString& home, const QByteArray& source, const Folders& folders,
                                     const std::function<int(const QByteArray& name)>& place, QString* error) {
  const QString originalPath = QFile::decodeName(source);
  const QString name = originalPath.mid(originalPath.lastIndexOf(QLatin1Char('/')) + 1);
  const QByteArray info = trashInfo(source);
  for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
    const QString candidate = candidateName(name, attempt);
    const QByteArray fileName = native(candidate);
    const QByteArray infoName = native(candidate + QStringLiteral(".trashinfo"));
    if (existsAt(folders.files, fileName)) continue;
    const int infoFd =
        ::openat(folders.info, infoName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (infoFd < 0) {
      if (errno == EEXIST) continue;
      *error = QStringLiteral("Could not write to the Trash: %1").arg(errnoText());
      return std::nullopt;
    }
    const bool written = writeAll(infoFd, info);
    ::close(infoFd);
    if (!written) {
      *error = QStringLiteral("Could not write to the Trash: %1").arg(errnoText());
      ::unlinkat(folders.info, infoName.constData(), 0);
      return std::nullopt;
    }
    const int placed = place(fileName);
    if (placed == 0)
      return Entry{filesDirectory(home) + QLatin1Char('/') + candidate,
                   infoDirectory(home) + QLatin1Char('/') + candidate + QStringLiteral(".trashinfo")};
    ::unlinkat(folders.info, infoName.constData(), 0);
    if (placed == EEXIST) continue;
    errno = placed;
    *error = QStringLiteral("Could not move %1 to the Trash: %2").arg(originalPath, errnoText());
    return std::nullopt;
  }
  *error = QStringLiteral("The Trash has no free name for %1.").arg(name);
  return std::nullopt;
}

// What copyToTrash puts in the Trash: the bytes of a regular file or the target of a link.
struct Snapshot {
  bool isLink = false;
  QByteArray bytes;  // contents, or the link's target
  mode_t mode = 0600;
  FileIdentity identity;
};

std::optional<Snapshot> snapshot(const QByteArray& file, QString* error) {
  const QString path = QFile::decodeName(file);
  struct stat st {};
  if (::lstat(file.constData(), &st) != 0) {
    *error = QStringLiteral("Could not read %1: %2").arg(path, errnoText());
    return std::nullopt;
  }
  Snapshot snap;
  if (S_ISLNK(st.st_mode)) {
    QByteArray target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(file.constData(), target.data(), static_cast<size_t>(target.size()));
    if (n < 0 || n >= target.size()) {
      *error = QStringLiteral("Could not read %1: %2").arg(path, errnoText());
      return std::nullopt;
    }
    target.truncate(n);
    snap.isLink = true;
    snap.bytes = target;
    snap.identity = {static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino),
                     static_cast<quint32>(st.st_mode)};
    return snap;
  }
  Fd fd(::open(file.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.fd < 0 || ::fstat(fd.fd, &st) != 0) {
    *error = QStringLiteral("Could not read %1: %2").arg(path, errnoText());
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode) || st.st_size > kMaxCopyBytes) {
    *error = QStringLiteral("%1 is not a regular file of at most 16 MB.").arg(path);
    return std::nullopt;
  }
  snap.mode = (st.st_mode & 0777) | S_IRUSR | S_IWUSR;
  snap.identity = {static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino), static_cast<quint32>(st.st_mode)};
  snap.bytes.resize(static_cast<qsizetype>(st.st_size));
  qsizetype done = 0;
  while (done < snap.bytes.size()) {
    const ssize_t n = ::read(fd.fd, snap.bytes.data() + done, static_cast<size_t>(snap.bytes.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = QStringLiteral("Could not read %1: %2").arg(path, errnoText());
      return std::nullopt;
    }
    if (n == 0) break;
    done += n;
  }
  snap.bytes.truncate(done);
  return snap;
}

// Writes a snapshot as files/<name>; 0 or an errno value.
int placeSnapshot(int filesFd, const QByteArray& name, const Snapshot& snap) {
  if (snap.isLink) return ::symlinkat(snap.bytes.constData(), filesFd, name.constData()) == 0 ? 0 : errno;
  const int fd = ::openat(filesFd, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, snap.mode);
  if (fd < 0) return errno;
  const bool ok = writeAll(fd, snap.bytes) && ::fsync(fd) == 0;
  const int saved = errno;
  ::close(fd);
  if (ok) return 0;
  ::unlinkat(filesFd, name.constData(), 0);
  return saved ? saved : EIO;
}

}  // namespace

QString filesDirectory(const QString& home) { return home + QStringLiteral("/.local/share/Trash/files"); }
QString infoDirectory(const QString& home) { return home + QStringLiteral("/.local/share/Trash/info"); }

QString candidateName(const QString& name, int attempt) {
  if (attempt <= 1) return name;
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  const QString counter = QLatin1Char(' ') + QString::number(attempt);
  if (dot <= 0) return name + counter;
  return name.left(dot) + counter + name.mid(dot);
}

std::optional<Entry> copyToTrash(const QString& path, const QString& home, FileIdentity* original, QString* error) {
  return copyToTrash(native(path), home, original, error);
}

std::optional<Entry> copyToTrash(const QByteArray& path, const QString& home, FileIdentity* original, QString* error) {
  const auto snap = snapshot(path, error);
  if (!snap) return std::nullopt;
  Fd files(openFolder(filesDirectory(home), error));
  if (files.fd < 0) return std::nullopt;
  Fd info(openFolder(infoDirectory(home), error));
  if (info.fd < 0) return std::nullopt;
  auto entry = reserveAndPlace(
      home, path, {files.fd, info.fd}, [&](const QByteArray& name) { return placeSnapshot(files.fd, name, *snap); },
      error);
  if (entry && original) *original = snap->identity;
  return entry;
}

std::optional<Entry> moveToTrash(const QString& path, const QString& home, QString* error) {
  return moveToTrash(native(path), home, error);
}

std::optional<Entry> moveToTrash(const QByteArray& source, const QString& home, QString* error) {
  Fd files(openFolder(filesDirectory(home), error));
  if (files.fd < 0) return std::nullopt;
  Fd info(openFolder(infoDirectory(home), error));
  if (info.fd < 0) return std::nullopt;
  bool copyInstead = false;
  auto entry = reserveAndPlace(
      home, source, {files.fd, info.fd},
      [&](const QByteArray& name) {
        if (::renameat2(AT_FDCWD, source.constData(), files.fd, name.constData(), RENAME_NOREPLACE) == 0) return 0;
        // Another file system, or one without no-replace renames: copy, then delete below.
        if (errno == EXDEV || errno == EINVAL) {
          copyInstead = true;
          return 0;
        }
        return errno;
      },
      error);
  if (!entry || !copyInstead) return entry;
  ::unlink(native(entry->infoPath).constData());  // nothing was placed under that name
  FileIdentity copied;
  entry = copyToTrash(source, home, &copied, error);
  if (!entry) return std::nullopt;
  if (::unlink(source.constData()) != 0) {
    *error = QStringLiteral("Could not move %1 to the Trash: %2").arg(QFile::decodeName(source), errnoText());
    discard(*entry);
    return std::nullopt;
  }
  return entry;
}

void discard(const Entry& entry) {
  ::unlink(native(entry.filePath).constData());
  ::unlink(native(entry.infoPath).constData());
}

}  // namespace Trash
