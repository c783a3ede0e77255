/*
 * Reads facts about processes through open folder descriptors instead of full paths. ProcessDir
 * keeps one process's folder open, so its answers cannot drift to another process that later gets
 * the same pid. ProcFolder keeps the proc folder itself open and looks pids up by name on each
 * call, which suits scans over many processes. Most text passes from `read` through `readAll` into
 * a buffer shared by the thread and is parsed or copied before the next read. A process that has
 * gone or may not be read yields an empty optional.
 */
#include "platform/ProcessDir.h"

#include "platform/linux/ProcNumber.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <vector>

namespace {


// It only grows and is never shrunk. The next `readAll` on the same thread overwrites it and may
// move it, so a view into it must not be kept across another read.
std::vector<char>& buffer() {
  static thread_local std::vector<char> data(4096);
  return data;
}

// The whole of an open file of one record (see below) into the buffer reused by this thread;
// closes `fd`.
std::optional<QByteArrayView> readAll(int fd) {
  std::vector<char>& data = buffer();
  size_t used = 0;
  for (;;) {
    // Reached again only after a read filled the buffer exactly. A 5000-byte cmdline takes 4096
    // bytes, doubles the buffer to 8192, then gets the other 904 and stops.
    if (used == data.size()) data.resize(data.size() * 2);
    const ssize_t n = ::read(fd, data.data() + used, data.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    used += size_t(n);
    // A short read is the end, for the files read here as for regular files: stat, statm and
    // status are one record each and cmdline is copied to its end, so a read with room gets all
    // of them. (Not so for /proc files of many records, which fill a read only up to the last
    // whole record.) The read that would return 0 is one system call per file saved.
    if (used < data.size()) break;
  }
  ::close(fd);
  return QByteArrayView(data.data(), qsizetype(used));
}

}  // namespace

ProcessDir::ProcessDir(int procFd, qint32 pid) : m_pid(pid) {
  // std::to_chars writes no terminator, so the zero fill and the byte held back supply it. The
  // longest qint32 takes 11 characters.
  std::array<char, 16> name{};
  std::to_chars(name.data(), name.data() + name.size() - 1, pid);
  m_fd = ::openat(procFd, name.data(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

ProcessDir::~ProcessDir() {
  if (m_fd >= 0) ::close(m_fd);
}

// The view points into the thread's buffer and is valid until the next read on this thread, even
// one through another ProcessDir.
std::optional<QByteArrayView> ProcessDir::read(const char* name) {
  if (m_fd < 0) return std::nullopt;
  const int fd = ::openat(m_fd, name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  return readAll(fd);
}

std::optional<ProcStat> ProcessDir::stat() {
  const auto text = read("stat");
  if (!text) return std::nullopt;
  return LibProc::parseStat(*text);
}

std::optional<quint64> ProcessDir::residentPages() {
  const auto text = read("statm");
  if (!text) return std::nullopt;
  return LibProc::parseResidentPages(*text);
}

std::optional<quint32> ProcessDir::effectiveUid() {
  const auto text = read("status");
  if (!text) return std::nullopt;
  return LibProc::parseEffectiveUid(*text);
}

std::optional<quint32> ProcessDir::owner() {
  struct stat info{};
  // One fstat on the folder already held, with no text to open and parse as `effectiveUid` needs.
  if (m_fd < 0 || ::fstat(m_fd, &info) != 0) return std::nullopt;
  return quint32(info.st_uid);
}

std::optional<ExecutablePath> ProcessDir::executablePath() {
  if (m_fd < 0) return std::nullopt;
  std::array<char, 4096> target;
  const ssize_t n = ::readlinkat(m_fd, "exe", target.data(), target.size());
  if (n <= 0) return std::nullopt;
  // readlinkat adds no terminator, so the length must come from `n`.
  QByteArray text(target.data(), n);
  ExecutablePath result;
  static constexpr QByteArrayView kDeleted(" (deleted)");
  if (text.endsWith(kDeleted)) {
    // The kernel appends " (deleted)" to the link of an unlinked image, but a file may really bear
    // that name. The suffix is kept only if the path with it leads to the very file that is
    // running; "exe" itself still reaches an image with no name left.
    struct stat image{}, named{};
    const bool sameFile = ::fstatat(m_fd, "exe", &image, 0) == 0 && ::stat(text.constData(), &named) == 0 &&
                          image.st_dev == named.st_dev && image.st_ino == named.st_ino;
    if (!sameFile) {
      text.chop(kDeleted.size());
      result.deleted = true;
    }
  }
  result.path = QString::fromUtf8(text);
  return result;
}

std::optional<ImageIdentity> ProcessDir::imageIdentity() {
  struct stat image{}, root{}, mounts{};
  if (m_fd < 0 || ::fstatat(m_fd, "exe", &image, 0) != 0) return std::nullopt;
  // Only the image is required. A root or mount namespace that cannot be read leaves its fields at
  // 0.
  ImageIdentity out{quint64(image.st_dev), quint64(image.st_ino), 0, 0, 0};
  if (::fstatat(m_fd, "root", &root, 0) == 0) {
    out.rootDevice = quint64(root.st_dev);
    out.rootInode = quint64(root.st_ino);
  }
  if (::fstatat(m_fd, "ns/mnt", &mounts, 0) == 0) out.mountNamespace = quint64(mounts.st_ino);
  return out;
}

std::optional<QList<ProcessMaps::CodeFile>> ProcessDir::codeFiles() {
  if (m_fd < 0) return std::nullopt;
  return ProcessMaps::read(m_fd);
}

std::optional<QString> ProcessDir::firstArgument() {
  const auto text = read("cmdline");
  if (!text) return std::nullopt;
  const qsizetype end = text->indexOf('\0');
  // Arguments end in a zero byte, so the first one stops there. An empty cmdline, as kernel
  // threads have, gives an empty string and not an empty optional.
  return QString::fromUtf8(end < 0 ? *text : text->first(end));
}

std::optional<QByteArray> ProcessDir::controlGroup() {
  constexpr qsizetype kMaxBytes = 64 << 10;
  const auto text = read("cgroup");
  if (!text) return std::nullopt;
  // Copied, because the result outlives the thread's buffer, and cut at 64 KiB.
  return text->first(std::min(text->size(), kMaxBytes)).toByteArray();
}

std::optional<QList<FdInfo>> ProcessDir::fileDescriptors() {
  if (m_fd < 0) return std::nullopt;
  const int dirFd = ::openat(m_fd, "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return std::nullopt;
  // From here the stream owns `dirFd` and closedir closes it, so it is closed by hand only when
  // fdopendir fails. The readlinkat calls below still use it while the stream is open.
  DIR* dir = ::fdopendir(dirFd);
  if (!dir) {
    ::close(dirFd);
    return std::nullopt;
  }
  QList<FdInfo> result;
  std::array<char, 256> target;
  while (dirent* entry = ::readdir(dir)) {
    FdInfo info;
    // This also drops "." and "..".
    if (!ProcNumber::parse(QByteArrayView(entry->d_name), info.fd)) continue;
    const ssize_t n = ::readlinkat(dirFd, entry->d_name, target.data(), target.size());
    if (n <= 0) continue;  // closed meanwhile
    // A path longer than 256 bytes arrives cut, which does no harm as only its first character
    // decides the kind.
    const QByteArrayView text(target.data(), n);
    if (text.startsWith("socket:[") && text.endsWith(']')) {
      info.kind = FdKind::socket;
      // "socket:[12345]" has 14 characters: skipping 8 and taking 14 - 9 = 5 leaves 12345. If that
      // is no number, the descriptor is still listed, as `other`.
      if (!ProcNumber::parse(text.sliced(8, text.size() - 9), info.inode)) info.kind = FdKind::other;
    } else if (text.startsWith('/')) {
      info.kind = FdKind::vnode;
    }
    result.append(info);
  }
  ::closedir(dir);
  std::sort(result.begin(), result.end(), [](const FdInfo& a, const FdInfo& b) { return a.fd < b.fd; });
  return result;
}

bool ProcessDir::descriptorsReadable() {
  // The kernel's own check for opening it (the folder's owner and mode, or the process itself),
  // against our effective ids, without a file to open and close.
  return m_fd >= 0 && ::faccessat(m_fd, "fd", R_OK, AT_EACCESS) == 0;
}

ProcFolder::ProcFolder(const KernelRoot& root)
    : m_fd(::open(QFile::encodeName(root.proc).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}

ProcFolder::~ProcFolder() {
  if (m_fd >= 0) ::close(m_fd);
}

std::optional<ProcStat> ProcFolder::stat(qint32 pid) const {
  const int fd = openStat(pid);
  if (fd < 0) return std::nullopt;
  auto result = readStat(fd, pid);
  ::close(fd);
  return result;
}

// The caller owns the returned descriptor and must close it; -1 means there is none.
int ProcFolder::openStat(qint32 pid) const {
  if (m_fd < 0) return -1;
  std::array<char, 24> name{};
  const auto end = std::to_chars(name.data(), name.data() + 16, pid).ptr;
  // Six bytes, so the terminator is copied too. A pid of at most 11 characters plus these fits the
  // 24.
  std::memcpy(end, "/stat", 6);
  return ::openat(m_fd, name.data(), O_RDONLY | O_CLOEXEC);
}

std::optional<ProcStat> ProcFolder::readStat(int statFd, qint32 pid) const {
  // The kernel hands over a stat line whole: a read that leaves room in the buffer was all of it,
  // so the read that would say so is saved.
  std::array<char, 1024> line;
  ssize_t n;
  // Reading at offset 0 leaves the file position alone, so one descriptor can be read again and
  // again for fresh figures.
  do n = ::pread(statFd, line.data(), line.size(), 0);
  while (n < 0 && errno == EINTR);
  if (n <= 0) return std::nullopt;
  // A full buffer may hold a cut line, so the file is read anew through the buffer that grows.
  if (size_t(n) == line.size()) return ProcessDir(m_fd, pid).stat();
  return LibProc::parseStat(QByteArrayView(line.data(), n));
}

std::optional<ProcFolder::DescriptorTable> ProcFolder::descriptorTable(qint32 pid) const {
  if (m_fd < 0) return std::nullopt;
  std::array<char, 24> name{};
  const auto end = std::to_chars(name.data(), name.data() + 16, pid).ptr;
  std::memcpy(end, "/fd", 4);
  struct stat info{};
  if (::fstatat(m_fd, name.data(), &info, 0) != 0) return std::nullopt;
  return DescriptorTable{quint32(info.st_uid), qint64(info.st_size)};
}

QList<qint32> ProcFolder::pids() const {
  QList<qint32> result;
  for (const Entry& entry : entries()) result.append(entry.pid);
  return result;
}

std::optional<std::pair<qint64, qint64>> ProcFolder::taskMark() const {
  if (m_fd < 0) return std::nullopt;
  // O_NONBLOCK keeps the open from waiting if a FIFO stands at this name.
  const int fd = ::openat(m_fd, "loadavg", O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::array<char, 128> buffer{};
  const ssize_t size = ::read(fd, buffer.data(), buffer.size() - 1);
  ::close(fd);
  if (size <= 0) return std::nullopt;
  // "0.50 0.40 0.30 1/100 5001": running/tasks, then the last pid.
  const QByteArrayView text = QByteArrayView(buffer.data(), size).trimmed();
  const qsizetype slash = text.indexOf('/');
  const qsizetype space = slash < 0 ? -1 : text.indexOf(' ', slash);
  // Four spaces mean exactly five fields, so the text after the space that follows the slash is
  // the last pid alone.
  if (space < 0 || text.count(' ') != 4) return std::nullopt;
  qint64 tasks = 0;
  qint64 lastPid = 0;
  if (!ProcNumber::parse(text.sliced(slash + 1, space - slash - 1), tasks) || !ProcNumber::parse(text.sliced(space + 1), lastPid))
    return std::nullopt;
  // The order is turned round from the text: the example gives {5001, 100}.
  return std::pair{lastPid, tasks};
}

QList<ProcFolder::Entry> ProcFolder::entries() const {
  QList<Entry> result;
  if (m_fd < 0) return result;
  // Opened anew and not duplicated, because a duplicate would share its read position with `m_fd`
  // and a second listing would start at the end.
  const int copy = ::openat(m_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (copy < 0) return result;
  DIR* dir = ::fdopendir(copy);
  if (!dir) {
    ::close(copy);
    return result;
  }
  while (dirent* entry = ::readdir(dir)) {
    qint32 pid = 0;
    if (ProcNumber::parse(QByteArrayView(entry->d_name), pid) && pid >= 0) result.append({pid, quint64(entry->d_ino)});
  }
  ::closedir(dir);
  // readdir promises no order; `pids` relies on this sort for its ascending list.
  std::sort(result.begin(), result.end(), [](const Entry& a, const Entry& b) { return a.pid < b.pid; });
  return result;
}
