/*
 * Turns a word from another process's command line into the file it names, judged from that
 * process's root and working folder rather than from this program's. arguments() supplies the
 * words, placeOf() records how the process's surroundings compare with this program's, and find()
 * takes that Place to choose how a file is named. When both share a root and mount namespace, the
 * kernel's own resolved name is used. Otherwise the name stays as the process gave it and is
 * reached through its root link. No state is kept between calls.
 */
#include "platform/ScriptFile.h"

#include "platform/linux/OwnedFd.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>

namespace ScriptFile {

namespace {

constexpr qsizetype kMaxCommandLineBytes = 64 * 1024;

std::optional<QString> linkText(int folder, const char* name) {
  std::array<char, PATH_MAX> buffer;
  const ssize_t n = ::readlinkat(folder, name, buffer.data(), buffer.size());
  // readlinkat() neither terminates the text nor reports a cut, so a completely filled buffer
  // counts as cut: with a PATH_MAX of 4096, 4095 bytes are accepted and 4096 are refused.
  if (n <= 0 || n >= ssize_t(buffer.size())) return std::nullopt;
  return QFile::decodeName(QByteArray(buffer.data(), n));
}

int openBeneath(int dirfd, const QByteArray& path, quint64 resolve) {
  open_how how{};
  // O_PATH yields a handle for fstat() and the name lookup without opening the content, so no read
  // permission on the file is needed and a FIFO cannot block.
  how.flags = O_PATH | O_CLOEXEC;
  how.resolve = resolve | RESOLVE_NO_MAGICLINKS;
  for (;;) {
    const long fd = ::syscall(SYS_openat2, dirfd, path.constData(), &how, sizeof how);
    if (fd >= 0) return int(fd);
    // Under RESOLVE_IN_ROOT the kernel answers EAGAIN when a rename or mount elsewhere races with
    // a ".." step; the same request can succeed on the next try.
    if (errno != EINTR && errno != EAGAIN) return -1;
  }
}

// `path` seen from this program's root, said as the process sees it from `rootText`.
std::optional<QString> inside(const QString& path, const QString& rootText) {
  if (rootText == QLatin1String("/")) return path;
  if (path == rootText) return QStringLiteral("/");
  // The added slash keeps sibling folders apart: with a root of /srv/box, /srv/box/app becomes
  // /app, while /srv/boxer/app does not match.
  if (path.startsWith(rootText + QLatin1Char('/'))) return path.sliced(rootText.size());
  return std::nullopt;
}

}  // namespace

Place placeOf(qint32 pid, const KernelRoot& root) {
  Place place;
  // Every lookup about the process goes through this one descriptor, so the answers cannot mix two
  // processes if the pid is reused meanwhile.
  const OwnedFd folder(::open(root.procPath(QByteArray::number(pid)).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) return place;
  struct stat rootInfo{}, own{}, mounts{}, ownMounts{}, users{}, ownUsers{};
  place.readable = ::fstatat(folder.get(), "root", &rootInfo, 0) == 0 && ::faccessat(folder.get(), "cwd", X_OK, 0) == 0;
  if (!place.readable) return place;
  place.rootDevice = quint64(rootInfo.st_dev);
  place.rootInode = quint64(rootInfo.st_ino);
  const bool mountsKnown = ::fstatat(folder.get(), "ns/mnt", &mounts, 0) == 0;
  if (mountsKnown) place.mountNamespace = quint64(mounts.st_ino);
  // An equal root inode is not enough, since two mount namespaces can share it and still have
  // different mounts below. If either namespace cannot be read, this stays false and find() uses
  // the process's own naming.
  place.sameRoot = ::stat("/proc/self/root", &own) == 0 && own.st_dev == rootInfo.st_dev &&
                   own.st_ino == rootInfo.st_ino && mountsKnown && ::stat("/proc/self/ns/mnt", &ownMounts) == 0 &&
                   ownMounts.st_ino == mounts.st_ino;
  place.ownUserNamespace = ::fstatat(folder.get(), "ns/user", &users, 0) == 0 &&
                           ::stat("/proc/self/ns/user", &ownUsers) == 0 && users.st_ino == ownUsers.st_ino &&
                           users.st_dev == ownUsers.st_dev;
  return place;
}

std::optional<Found> find(qint32 pid, const QString& word, const Place& place, const KernelRoot& root) {
  // An embedded NUL would end the path early in the system call and open a different file.
  if (word.isEmpty() || word.contains(QChar(0))) return std::nullopt;
  const QByteArray base = root.procPath(QByteArray::number(pid));
  const OwnedFd folder(::open(base.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) return std::nullopt;
  const OwnedFd rootFd(::openat(folder.get(), "root", O_PATH | O_DIRECTORY | O_CLOEXEC));
  const std::optional<QString> rootText = linkText(folder.get(), "root");
  if (!rootFd.valid() || !rootText) return std::nullopt;

  int fd = -1;
  QString named = word;  // absolute, inside the process's root
  if (word.startsWith(QLatin1Char('/'))) {
    // RESOLVE_IN_ROOT resolves absolute links and ".." against the process's root, as the process
    // itself would.
    fd = openBeneath(rootFd.get(), QFile::encodeName(word), RESOLVE_IN_ROOT);
  } else {
    const std::optional<QString> cwdText = linkText(folder.get(), "cwd");
    const std::optional<QString> cwd = cwdText && !cwdText->endsWith(QLatin1String(" (deleted)"))
                                           ? inside(*cwdText, *rootText)
                                           : std::nullopt;
    if (cwd) {
      // A working folder of "/" gives "//a.sh" for the word "a.sh"; cleanPath() below folds the
      // double slash where this text is reported.
      named = *cwd + QLatin1Char('/') + word;
      fd = openBeneath(rootFd.get(), QFile::encodeName(named), RESOLVE_IN_ROOT);
    } else {
      if (!place.sameRoot) return std::nullopt;  // no name to give it
      // A working folder out of sight of its root: from the folder itself, through no link at all.
      const OwnedFd cwdFd(::openat(folder.get(), "cwd", O_PATH | O_DIRECTORY | O_CLOEXEC));
      if (cwdFd.valid()) fd = openBeneath(cwdFd.get(), QFile::encodeName(word), RESOLVE_NO_SYMLINKS);
    }
  }
  if (fd < 0) return std::nullopt;
  const OwnedFd file(fd);
  struct stat info{};
  if (::fstat(file.get(), &info) != 0) return std::nullopt;
  Found found;
  found.regular = S_ISREG(info.st_mode);
  found.identity = FileIdentity::of(info);
  if (place.sameRoot) {
    // Seen as this program sees it: the kernel's name for the file, every link resolved.
    const std::optional<QString> resolved =
        linkText(AT_FDCWD, QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData());
    if (!resolved || resolved->endsWith(QLatin1String(" (deleted)")) || !resolved->startsWith(QLatin1Char('/')))
      return std::nullopt;
    found.path = found.reachable = *resolved;
    return found;
  }
  // Another root or mount namespace names its files in a tree this program may not reach: the
  // name as the process gave it, reached through its root.
  found.path = QDir::cleanPath(named);
  found.rootFolder = QFile::decodeName(base) + QStringLiteral("/root");
  // With a base of /proc/42 and a path of /app/a.sh this is /proc/42/root/app/a.sh.
  found.reachable = found.rootFolder + found.path;
  return found;
}

std::optional<QStringList> arguments(qint32 pid, const KernelRoot& root) {
  const auto bytes = KernelRoot::readFile(root.procPath(QByteArray::number(pid) + "/cmdline"), kMaxCommandLineBytes);
  if (!bytes) return std::nullopt;
  QStringList argv;
  // Each argument ends in a NUL, so "sh\0a.sh\0" splits into "sh", "a.sh" and an empty tail that
  // the next loop drops. Empty arguments in the middle keep their place. An empty command line
  // gives an empty list, while an unread one gives nullopt.
  for (const QByteArray& word : bytes->split('\0')) argv << QFile::decodeName(word);
  while (!argv.isEmpty() && argv.last().isEmpty()) argv.removeLast();
  return argv;
}

}  // namespace ScriptFile
