/*
 * Puts files, links and folders into a freedesktop Trash, either as a copy or as a move, and can
 * remove such an entry again. Both ways open the files and info folders first, then let
 * reserveAndPlace() claim a free name through its .trashinfo and call back to put the item there.
 * A move tries a rename and falls back to copying, in which case the original is deleted only
 * after the copy is complete. Helpers report failure as an errno value or through the error text,
 * so errno has to survive any cleanup in between.
 */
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
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/HomeFolder.h"

namespace Trash {

namespace {

// 16 << 20 is 16777216 bytes. snapshot() holds a whole file in memory, so the limit applies to
// each file, not to the total of a folder.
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
  // A second owner would close the same number twice, and by then it could belong to another open
  // file.
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
};

// Opens a Trash folder, creating the Trash private to the user (0700) when it is missing; a
// link in its place is refused so the entries land where the Trash really is.
int openFolder(const QString& path, QString* error) {
  // For /home/u/.local/share/Trash/files this gives /home/u/.local/share/Trash. Its parents are
  // made by mkpath with default permissions, and only the last two levels get 0700.
  const QString trash = path.left(path.lastIndexOf(QLatin1Char('/')));
  QDir().mkpath(trash.left(trash.lastIndexOf(QLatin1Char('/'))));
  ::mkdir(native(trash).constData(), 0700);
  ::mkdir(native(path).constData(), 0700);
  // The mkdir results go unchecked because an existing folder is the usual case; a folder that
  // could not be made shows up here as a failed open.
  const int fd = ::open(native(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) *error = QStringLiteral("The Trash folder %1 could not be opened: %2").arg(path, errnoText());
  return fd;
}

bool existsAt(int dirFd, const QByteArray& name) {
  struct stat st {};
  // Without following links, a dangling link still counts as a taken name.
  return ::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

QByteArray trashInfo(const QByteArray& originalPath) {
  // Percent-encoding keeps the path on one line whatever bytes it holds, with slashes left
  // readable: /etc/a b becomes /etc/a%20b. The date is local time without an offset.
  return QByteArray("[Trash Info]\nPath=") + originalPath.toPercentEncoding("/") +
         QByteArray("\nDeletionDate=") +
         QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() + '\n';
}

bool writeAll(int fd, const QByteArray& bytes) {
  qsizetype done = 0;
  while (done < bytes.size()) {
    // A write may take only part of the bytes, so the loop goes on from where it stopped. On
    // false, errno still holds the cause.
    const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += n;
  }
  return true;
}

// Borrowed descriptors: the caller's Fd objects own and close them.
struct Folders {
  int files = -1;
  int info = -1;
};

// Reserves a free name by creating its .trashinfo exclusively (the freedesktop way), then
// hands it to place(), which puts the file under files/<name>; EEXIST there tries the next name.
// The original path is shown as text and recorded by its bytes.
std::optional<Entry> reserveAndPlace(const QString& trash, const QByteArray& source, const Folders& folders,
                                     const std::function<int(const QByteArray& name)>& place, QString* error) {
  const QString originalPath = QFile::decodeName(source);
  const QString name = originalPath.mid(originalPath.lastIndexOf(QLatin1Char('/')) + 1);
  const QByteArray info = trashInfo(source);
  for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
    const QString candidate = candidateName(name, attempt);
    const QByteArray fileName = native(candidate);
    const QByteArray infoName = native(candidate + QStringLiteral(".trashinfo"));
    // Skips names whose file has no .trashinfo beside it. This check alone reserves nothing; the
    // exclusive create below decides between two processes after the same name.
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
    // The .trashinfo is complete before the item arrives, and is taken away again if placing
    // fails, so that it does not describe an item that never came.
    const int placed = place(fileName);
    if (placed == 0)
      return Entry{filesDirectory(trash) + QLatin1Char('/') + candidate,
                   infoDirectory(trash) + QLatin1Char('/') + candidate + QStringLiteral(".trashinfo")};
    ::unlinkat(folders.info, infoName.constData(), 0);
    if (placed == EEXIST) continue;
    // The unlinkat above may have changed errno, which errnoText() reads.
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
    // readlink cuts a long target silently and adds no terminator, so a completely filled buffer
    // may be incomplete and is refused.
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
  // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer; the type is checked just
  // after.
  Fd fd(::open(file.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  // fstat replaces the lstat result, so type, size, mode and identity all describe the file
  // actually opened, even if the path was swapped in between.
  if (fd.fd < 0 || ::fstat(fd.fd, &st) != 0) {
    *error = QStringLiteral("Could not read %1: %2").arg(path, errnoText());
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode) || st.st_size > kMaxCopyBytes) {
    *error = QStringLiteral("%1 is not a regular file of at most 16 MB.").arg(path);
    return std::nullopt;
  }
  // Keeps the plain permission bits, drops setuid, setgid and sticky, and gives the owner read and
  // write: 0444 becomes 0644.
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
    // The file shrank after fstat; the bytes read so far are kept and the buffer is cut to fit.
    if (n == 0) break;
    done += n;
  }
  snap.bytes.truncate(done);
  return snap;
}

// Writes a snapshot as files/<name>; 0 or an errno value.
int placeSnapshot(int filesFd, const QByteArray& name, const Snapshot& snap) {
  // Like O_EXCL below, symlinkat never replaces an existing name but fails with EEXIST, on which
  // reserveAndPlace() tries the next one.
  if (snap.isLink) return ::symlinkat(snap.bytes.constData(), filesFd, name.constData()) == 0 ? 0 : errno;
  const int fd = ::openat(filesFd, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, snap.mode);
  if (fd < 0) return errno;
  // fsync matters for a move across file systems, where the original is deleted once this returns
  // 0.
  const bool ok = writeAll(fd, snap.bytes) && ::fsync(fd) == 0;
  // Saved before close and unlinkat can overwrite it.
  const int saved = errno;
  ::close(fd);
  if (ok) return 0;
  ::unlinkat(filesFd, name.constData(), 0);
  return saved ? saved : EIO;
}


// Copies the folder at source (its files, links and folders; nothing else) to dirFd/name; 0 or
// an errno value. Links are copied as links, never followed.
int copyTree(const QByteArray& source, int dirFd, const QByteArray& name, int depth = 0) {
  // The top folder has depth 0, so 33 nested levels are accepted and the next one ends the copy.
  if (depth > 32) return ELOOP;
  Fd from(::open(source.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (from.fd < 0) return errno;
  if (::mkdirat(dirFd, name.constData(), 0700) != 0) return errno;
  Fd to(::openat(dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (to.fd < 0) return errno;
  // closedir closes the descriptor it was given, so it gets a duplicate, while from.fd stays open
  // for fstatat and is closed by Fd.
  DIR* dir = ::fdopendir(::dup(from.fd));
  if (!dir) return errno;
  int result = 0;
  while (const dirent* e = ::readdir(dir)) {
    const QByteArray child(e->d_name);
    if (child == "." || child == "..") continue;
    const QByteArray path = source + '/' + child;
    struct stat st {};
    if (::fstatat(from.fd, child.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      result = errno;
      break;
    }
    if (S_ISDIR(st.st_mode)) {
      result = copyTree(path, to.fd, child, depth + 1);
    } else if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) {
      QString ignored;
      const auto snap = snapshot(path, &ignored);
      result = snap ? placeSnapshot(to.fd, child, *snap) : (errno ? errno : EIO);
    } else {
      result = EINVAL;  // a FIFO or device has no place in a unit's folder
    }
    if (result != 0) break;
  }
  ::closedir(dir);
  return result;
}

// Removes dirFd/name and everything below it, links never followed; 0 or -1 with errno.
int removeTreeAt(int dirFd, const QByteArray& name, int depth = 0) {
  if (depth > 32) {
    errno = ELOOP;
    return -1;
  }
  const int fd = ::openat(dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  // A file or a link cannot be opened as a folder with these flags, so it is unlinked directly.
  if (fd < 0) return ::unlinkat(dirFd, name.constData(), 0);
  // From here the stream owns fd, and closedir closes it; until then fd still serves the calls on
  // the children.
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return -1;
  }
  while (const dirent* e = ::readdir(dir)) {
    const QByteArray child(e->d_name);
    if (child == "." || child == "..") continue;
    struct stat st {};
    if (::fstatat(fd, child.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
      removeTreeAt(fd, child, depth + 1);
    else
      ::unlinkat(fd, child.constData(), 0);
  }
  ::closedir(dir);
  // Failures on children are not collected: whatever could not be removed makes this call fail
  // because the folder is not empty.
  return ::unlinkat(dirFd, name.constData(), AT_REMOVEDIR);
}

}  // namespace

QString userTrash() {
  const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME counts as unset, and a relative or missing HOME gives way to
  // realHomeDirectory().
  if (dataHome.startsWith(QLatin1Char('/'))) return dataHome + QStringLiteral("/Trash");
  QString home = qEnvironmentVariable("HOME");
  if (!home.startsWith(QLatin1Char('/'))) home = realHomeDirectory();
  return home + QStringLiteral("/.local/share/Trash");
}

QString filesDirectory(const QString& trash) { return trash + QStringLiteral("/files"); }
QString infoDirectory(const QString& trash) { return trash + QStringLiteral("/info"); }

QString candidateName(const QString& name, int attempt) {
  if (attempt <= 1) return name;
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  const QString counter = QLatin1Char(' ') + QString::number(attempt);
  if (dot <= 0) return name + counter;
  return name.left(dot) + counter + name.mid(dot);
}

std::optional<Entry> copyToTrash(const QString& path, const QString& trash, FileIdentity* original, QString* error) {
  return copyToTrash(native(path), trash, original, error);
}

std::optional<Entry> copyToTrash(const QByteArray& path, const QString& trash, FileIdentity* original, QString* error) {
  // Read before the Trash is opened, so an unreadable source creates no folders there. Retries
  // under other names reuse these bytes.
  const auto snap = snapshot(path, error);
  if (!snap) return std::nullopt;
  Fd files(openFolder(filesDirectory(trash), error));
  if (files.fd < 0) return std::nullopt;
  Fd info(openFolder(infoDirectory(trash), error));
  if (info.fd < 0) return std::nullopt;
  auto entry = reserveAndPlace(
      trash, path, {files.fd, info.fd}, [&](const QByteArray& name) { return placeSnapshot(files.fd, name, *snap); },
      error);
  // Set only on success, and optional: a null original means the caller does not need the
  // identity.
  if (entry && original) *original = snap->identity;
  return entry;
}

std::optional<Entry> moveToTrash(const QString& path, const QString& trash, QString* error) {
  return moveToTrash(native(path), trash, error);
}

std::optional<Entry> moveToTrash(const QByteArray& source, const QString& trash, QString* error) {
  Fd files(openFolder(filesDirectory(trash), error));
  if (files.fd < 0) return std::nullopt;
  Fd info(openFolder(infoDirectory(trash), error));
  if (info.fd < 0) return std::nullopt;
  // Tells a finished rename, which leaves nothing at the source, from a copy, whose original must
  // still be deleted.
  bool copied = false;
  QString copyError;
  auto entry = reserveAndPlace(
      trash, source, {files.fd, info.fd},
      [&](const QByteArray& name) {
        // RENAME_NOREPLACE turns a taken name into EEXIST instead of overwriting an item already
        // in the Trash.
        if (::renameat2(AT_FDCWD, source.constData(), files.fd, name.constData(), RENAME_NOREPLACE) == 0) return 0;
        // Another file system, or one without no-replace renames: copy now, delete the original after.
        if (errno != EXDEV && errno != EINVAL) return errno;
        struct stat st {};
        if (::lstat(source.constData(), &st) != 0) return errno;
        if (S_ISDIR(st.st_mode)) {
          const int result = copyTree(source, files.fd, name);
          if (result != 0) removeTreeAt(files.fd, name);
          copied = result == 0;
          return result;
        }
        const auto snap = snapshot(source, &copyError);
        if (!snap) return errno ? errno : EIO;
        const int result = placeSnapshot(files.fd, name, *snap);
        copied = result == 0;
        return result;
      },
      error);
  if (!entry || !copied) {
    // The text from snapshot() says more than the errno message of reserveAndPlace(), such as the
    // 16 MB limit, so it wins.
    if (!entry && !copyError.isEmpty()) *error = copyError;
    return entry;
  }
  struct stat st {};
  // lstat makes a link to a folder count as a link, so only the link is unlinked.
  const bool folder = ::lstat(source.constData(), &st) == 0 && S_ISDIR(st.st_mode);
  if ((folder ? removeTreeAt(AT_FDCWD, source) : ::unlink(source.constData())) != 0) {
    *error = QStringLiteral("Could not move %1 to the Trash: %2").arg(QFile::decodeName(source), errnoText());
    discard(*entry);
    return std::nullopt;
  }
  return entry;
}

// Works for either kind of item and ignores the results, so an entry that is already gone passes
// silently.
void discard(const Entry& entry) {
  struct stat st {};
  const QByteArray file = native(entry.filePath);
  if (::lstat(file.constData(), &st) == 0 && S_ISDIR(st.st_mode))
    removeTreeAt(AT_FDCWD, file);
  else
    ::unlink(file.constData());
  ::unlink(native(entry.infoPath).constData());
}

}  // namespace Trash
