#include "platform/PrivateCopy.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace PrivateCopy {

namespace {

// Deep enough for any real data folder; a deeper tree is refused rather than exhausting the stack.
constexpr int kMaxDepth = 64;

struct Fd {
  int fd = -1;
  explicit Fd(int f = -1) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  int release() {
    const int f = fd;
    fd = -1;
    return f;
  }
};

QString failure(const char* what, const QByteArray& name, int error) {
  return QStringLiteral("%1 %2: %3")
      .arg(QString::fromLatin1(what), QFile::decodeName(name), QString::fromLocal8Bit(std::strerror(error)));
}

bool writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= size_t(n);
  }
  return true;
}

bool copyFile(int fromDir, int toDir, const char* name, Result& result) {
  // Non-blocking and without following a link: whatever replaced the entry since it was looked
  // at cannot stall the copy; it is checked again once open.
  Fd in(::openat(fromDir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (in.fd < 0) {
    if (errno == ELOOP || errno == ENXIO) {
      ++result.skipped;
      return true;
    }
    result.error = failure("Could not open", name, errno);
    return false;
  }
  struct stat info {};
  if (::fstat(in.fd, &info) != 0) {
    result.error = failure("Could not read", name, errno);
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    ++result.skipped;
    return true;
  }
  Fd out(::openat(toDir, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (out.fd < 0) {
    result.error = failure("Could not create", name, errno);
    return false;
  }
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t n = ::read(in.fd, buffer.data(), buffer.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) {
      result.error = failure("Could not read", name, errno);
      return false;
    }
    if (n == 0) break;
    if (!writeAll(out.fd, buffer.data(), size_t(n))) {
      result.error = failure("Could not write", name, errno);
      return false;
    }
  }
  // The umask may have taken bits away; the modification time is kept.
  ::fchmod(out.fd, 0600);
  const timespec times[2] = {info.st_atim, info.st_mtim};
  ::futimens(out.fd, times);
  if (::close(out.release()) != 0) {
    result.error = failure("Could not write", name, errno);
    return false;
  }
  ++result.files;
  return true;
}

bool copyTree(int fromDir, int toDir, int depth, Result& result) {
  if (depth > kMaxDepth) {
    result.error = QStringLiteral("The folder is nested too deeply");
    return false;
  }
  const int listFd = ::dup(fromDir);
  if (listFd < 0) {
    result.error = failure("Could not read", ".", errno);
    return false;
  }
  DIR* list = ::fdopendir(listFd);
  if (!list) {
    ::close(listFd);
    result.error = failure("Could not read", ".", errno);
    return false;
  }
  bool ok = true;
  errno = 0;
  while (dirent* entry = ::readdir(list)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    struct stat info {};
    if (::fstatat(fromDir, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;  // gone since it was listed
      result.error = failure("Could not read", name, errno);
      ok = false;
      break;
    }
    if (S_ISREG(info.st_mode)) {
      ok = copyFile(fromDir, toDir, name, result);
    } else if (S_ISDIR(info.st_mode)) {
      Fd from(::openat(fromDir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (from.fd < 0) {
        result.error = failure("Could not open", name, errno);
        ok = false;
      } else if (::mkdirat(toDir, name, 0700) != 0) {
        result.error = failure("Could not create", name, errno);
        ok = false;
      } else {
        Fd to(::openat(toDir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (to.fd < 0) {
          result.error = failure("Could not open", name, errno);
          ok = false;
        } else {
          ::fchmod(to.fd, 0700);
          ok = copyTree(from.fd, to.fd, depth + 1, result);
        }
      }
    } else {
      ++result.skipped;  // link, FIFO, socket or device
    }
    if (!ok) break;
    errno = 0;
  }
  if (ok && errno != 0) {
    result.error = failure("Could not read", ".", errno);
    ok = false;
  }
  ::closedir(list);
  return ok;
}

// Removes a tree this copy made: it holds only regular files and folders.
void removeTree(int parent, const char* name) {
  Fd dir(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (dir.fd >= 0) {
    const int listFd = ::dup(dir.fd);
    if (DIR* list = listFd >= 0 ? ::fdopendir(listFd) : nullptr) {
      std::vector<QByteArray> names;
      while (dirent* entry = ::readdir(list))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) names.emplace_back(entry->d_name);
      ::closedir(list);
      for (const QByteArray& child : names)
        if (::unlinkat(dir.fd, child.constData(), 0) != 0 && errno == EISDIR) removeTree(dir.fd, child.constData());
    } else if (listFd >= 0) {
      ::close(listFd);
    }
  }
  ::unlinkat(parent, name, AT_REMOVEDIR);
}

// Moves each entry of a complete copy into the target where the target has none by that name;
// folders present on both sides are merged the same way, files already at the target are kept.
// Every move is one rename, so an interruption leaves only whole files behind.
bool mergeTree(int fromDir, int toDir, int depth, Result& result) {
  if (depth > kMaxDepth) {
    result.error = QStringLiteral("The folder is nested too deeply");
    return false;
  }
  const int listFd = ::dup(fromDir);
  DIR* list = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
  if (!list) {
    if (listFd >= 0) ::close(listFd);
    result.error = failure("Could not read", ".", errno);
    return false;
  }
  std::vector<QByteArray> names;
  while (dirent* entry = ::readdir(list))
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) names.emplace_back(entry->d_name);
  ::closedir(list);
  for (const QByteArray& name : names) {
    if (::renameat2(fromDir, name.constData(), toDir, name.constData(), RENAME_NOREPLACE) == 0) continue;
    if (errno != EEXIST) {
      result.error = failure("Could not move into place", name, errno);
      return false;
    }
    struct stat mine {}, theirs {};
    if (::fstatat(fromDir, name.constData(), &mine, AT_SYMLINK_NOFOLLOW) != 0 ||
        ::fstatat(toDir, name.constData(), &theirs, AT_SYMLINK_NOFOLLOW) != 0)
      continue;
    if (!S_ISDIR(mine.st_mode) || !S_ISDIR(theirs.st_mode)) continue;  // the target's own stays
    Fd from(::openat(fromDir, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    Fd to(::openat(toDir, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (from.fd < 0 || to.fd < 0) {
      result.error = failure("Could not open", name, errno);
      return false;
    }
    if (!mergeTree(from.fd, to.fd, depth + 1, result)) return false;
  }
  return true;
}

}  // namespace

Result copyFolder(const QString& source, const QString& target, Existing existing) {
  Result result;
  const QFileInfo targetInfo(target);
  const QByteArray parentPath = QFile::encodeName(targetInfo.absolutePath());
  const QByteArray targetName = QFile::encodeName(targetInfo.fileName());
  const QByteArray sourcePath = QFile::encodeName(source);

  Fd from(::open(sourcePath.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (from.fd < 0) {
    result.error = failure("Could not open", sourcePath, errno);
    return result;
  }
  Fd parent(::open(parentPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (parent.fd < 0) {
    result.error = failure("Could not open", parentPath, errno);
    return result;
  }
  struct stat present {};
  const bool targetPresent = ::fstatat(parent.fd, targetName.constData(), &present, AT_SYMLINK_NOFOLLOW) == 0;
  if (targetPresent && (existing == Existing::refuse || !S_ISDIR(present.st_mode))) {
    result.error = failure("Already present:", targetName, EEXIST);
    return result;
  }

  // The hidden sibling: on the same file system, so the final rename is one step.
  QByteArray temporary;
  for (int attempt = 0;; ++attempt) {
    temporary = "." + targetName + ".partial-" + QByteArray::number(::getpid()) + "-" + QByteArray::number(attempt);
    if (::mkdirat(parent.fd, temporary.constData(), 0700) == 0) break;
    if (errno != EEXIST || attempt > 100) {
      result.error = failure("Could not create", temporary, errno);
      return result;
    }
  }
  bool ok = false;
  {
    Fd to(::openat(parent.fd, temporary.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (to.fd < 0) {
      result.error = failure("Could not open", temporary, errno);
    } else {
      ::fchmod(to.fd, 0700);
      ok = copyTree(from.fd, to.fd, 0, result);
      // One flush of the file system for the whole copy before it is moved into place, rather
      // than one per file: a crash cannot leave a complete-looking folder of empty files.
      if (ok && ::syncfs(to.fd) != 0) {
        result.error = failure("Could not write", temporary, errno);
        ok = false;
      }
    }
  }
  if (ok && targetPresent) {
    Fd from(::openat(parent.fd, temporary.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    Fd to(::openat(parent.fd, targetName.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (from.fd < 0 || to.fd < 0) {
      result.error = failure("Could not open", targetName, errno);
      ok = false;
    } else {
      ok = mergeTree(from.fd, to.fd, 0, result);
      if (ok) ::fsync(to.fd);
    }
    removeTree(parent.fd, temporary.constData());
    if (!ok) result.files = 0;
    result.ok = ok;
    return result;
  }
  if (ok) {
    // Never over something that appeared meanwhile (an empty folder would otherwise be replaced).
    int moved = ::renameat2(parent.fd, temporary.constData(), parent.fd, targetName.constData(), RENAME_NOREPLACE);
    if (moved != 0 && errno == EINVAL) {
      // A file system without the no-replace rename: look, then rename.
      struct stat now {};
      if (::fstatat(parent.fd, targetName.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0) errno = EEXIST;
      else moved = ::renameat(parent.fd, temporary.constData(), parent.fd, targetName.constData());
    }
    if (moved != 0) {
      result.error = failure("Could not move into place", targetName, errno);
      ok = false;
    }
  }
  if (!ok) {
    removeTree(parent.fd, temporary.constData());
    result.files = 0;
    return result;
  }
  ::fsync(parent.fd);
  result.ok = true;
  return result;
}

}  // namespace PrivateCopy
