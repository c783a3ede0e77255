/*
 * Reads facts about processes from a proc folder, live or canned. Most per-process calls go
 * through a ProcessDir opened for that one call, while exists(), workingDirectory() and
 * vnodePath() use a path directly. The parse functions work on text alone and need no process.
 * Times are in clock ticks and memory in pages, which machTimeToSeconds() and pageSize() turn into
 * seconds and bytes. nullopt means the fact could not be read or did not parse.
 */
#include "platform/LibProc.h"

#include "platform/linux/ProcNumber.h"

#include "platform/ProcessDir.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>

namespace {


QByteArray pidPath(qint32 pid, const char* name) {
  return QByteArray::number(pid) + '/' + name;
}

std::optional<QByteArray> readLink(const QByteArray& path) {
  std::array<char, 4096> buffer;
  const ssize_t n = ::readlink(path.constData(), buffer.data(), buffer.size());
  if (n <= 0) return std::nullopt;
  // readlink writes no terminating zero, so the length must come from n.
  return QByteArray(buffer.data(), n);
}

}  // namespace

bool ProcStat::isKernelThread() const {
  constexpr quint32 kKernelThread = 0x00200000;  // PF_KTHREAD
  // Pid 2 is kthreadd, the parent of the kernel's other threads, which covers a stat whose flags
  // don't show it.
  return (flags & kKernelThread) != 0 || pid == 2 || ppid == 2;
}

namespace LibProc {

QList<qint32> pids(const KernelRoot& root) { return ProcFolder(root).pids(); }

std::optional<ProcStat> parseStat(QByteArrayView text) {
  const qsizetype open = text.indexOf('(');
  // The name may itself hold spaces and brackets, so it runs from the first "(" to the last ")":
  // "42 (a) b) S 1" gives "a) b". Splitting the whole line at spaces would shift every later
  // field.
  const qsizetype close = text.lastIndexOf(')');
  if (open < 0 || close < open) return std::nullopt;
  ProcStat stat;
  if (!ProcNumber::parse(text.first(open).trimmed(), stat.pid)) return std::nullopt;
  stat.comm = QString::fromUtf8(text.sliced(open + 1, close - open - 1));

  // Fields from 3 (state) on; index 0 is field 3.
  std::array<QByteArrayView, 22> fields;
  qsizetype count = 0;
  QByteArrayView rest = text.sliced(close + 1);
  while (count < qsizetype(fields.size())) {
    qsizetype start = 0;
    while (start < rest.size() && (rest[start] == ' ' || rest[start] == '\n')) ++start;
    if (start == rest.size()) break;
    qsizetype end = start;
    while (end < rest.size() && rest[end] != ' ' && rest[end] != '\n') ++end;
    fields[count++] = rest.sliced(start, end - start);
    rest = rest.sliced(end);
  }
  // Index 21, the last one needed, is field 24; a shorter line is refused whole, so no caller sees
  // a half-filled ProcStat.
  if (count < qsizetype(fields.size())) return std::nullopt;
  qint64 rss = 0;
  // An index is the field's number in proc(5) less 3: flags is field 9, so index 6, and startTicks
  // is field 22, so index 19.
  if (!ProcNumber::parse(fields[1], stat.ppid) || !ProcNumber::parse(fields[6], stat.flags) || !ProcNumber::parse(fields[11], stat.utime) ||
      !ProcNumber::parse(fields[12], stat.stime) || !ProcNumber::parse(fields[16], stat.nice) ||
      !ProcNumber::parse(fields[17], stat.threads) || !ProcNumber::parse(fields[19], stat.startTicks) ||
      !ProcNumber::parse(fields[21], rss))
    return std::nullopt;
  // The kernel prints rss as a signed number; a negative one is taken as 0 before the unsigned
  // conversion.
  stat.rssPages = rss > 0 ? quint64(rss) : 0;
  if (fields[0].size() == 1) stat.state = fields[0][0];
  return stat;
}

std::optional<quint32> parseEffectiveUid(QByteArrayView status) {
  // The newline ties the match to a line's start, so "Uid:" inside another line is not taken. The
  // 5 skipped below are its characters.
  const qsizetype at = status.indexOf("\nUid:");
  if (at < 0) return std::nullopt;
  QByteArrayView line = status.sliced(at + 5);
  const qsizetype end = line.indexOf('\n');
  if (end >= 0) line = line.first(end);
  int field = 0;
  qsizetype i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    qsizetype j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
    // The line lists real, effective, saved and file system uid, and the second is wanted: "1000 0
    // 0 0" gives 0. An empty run at the line's end has j equal to i and isn't counted.
    if (j > i && ++field == 2) {
      quint32 uid = 0;
      if (ProcNumber::parse(line.sliced(i, j - i), uid)) return uid;
      return std::nullopt;
    }
    i = j;
  }
  return std::nullopt;
}

std::optional<ProcStat> stat(qint32 pid, const KernelRoot& root) {
  // The ProcFolder temporary lives until the end of the whole expression, so it outlasts the read
  // made through its descriptor.
  return ProcessDir(ProcFolder(root).fd(), pid).stat();
}

std::optional<quint64> residentPages(qint32 pid, const KernelRoot& root) {
  return ProcessDir(ProcFolder(root).fd(), pid).residentPages();
}

std::optional<quint64> parseResidentPages(QByteArrayView statm) {
  // "size resident shared text lib data dt", in pages.
  QByteArrayView rest = statm.trimmed();
  const qsizetype space = rest.indexOf(' ');
  if (space < 0) return std::nullopt;
  // Drops the total size, so "5000 1200 300" gives 1200.
  rest = rest.sliced(space + 1);
  const qsizetype end = rest.indexOf(' ');
  quint64 pages = 0;
  if (!ProcNumber::parse(end < 0 ? rest : rest.first(end), pages)) return std::nullopt;
  return pages;
}

std::optional<quint32> effectiveUid(qint32 pid, const KernelRoot& root) {
  return ProcessDir(ProcFolder(root).fd(), pid).effectiveUid();
}

std::optional<ExecutablePath> executablePath(qint32 pid, const KernelRoot& root) {
  return ProcessDir(ProcFolder(root).fd(), pid).executablePath();
}

std::optional<QString> firstArgument(qint32 pid, const KernelRoot& root) {
  return ProcessDir(ProcFolder(root).fd(), pid).firstArgument();
}

bool exists(qint32 pid, const KernelRoot& root) {
  struct stat info{};
  // A zombie keeps its folder until it is reaped, so it still exists here. Any failure of stat
  // counts as absent.
  return ::stat(root.procPath(QByteArray::number(pid)).constData(), &info) == 0;
}

std::optional<QList<FdInfo>> fileDescriptors(qint32 pid, const KernelRoot& root) {
  return ProcessDir(ProcFolder(root).fd(), pid).fileDescriptors();
}

std::optional<QString> workingDirectory(qint32 pid, const KernelRoot& root) {
  const auto target = readLink(root.procPath(pidPath(pid, "cwd")));
  if (!target || target->isEmpty()) return std::nullopt;
  return QString::fromUtf8(*target);
}

std::optional<QString> vnodePath(qint32 pid, qint32 fd, const KernelRoot& root) {
  const auto target = readLink(root.procPath(QByteArray::number(pid) + "/fd/" + QByteArray::number(fd)));
  // Sockets and pipes link to names such as "socket:[123]", which are not paths and give nullopt.
  if (!target || !target->startsWith('/')) return std::nullopt;
  return QString::fromUtf8(*target);
}

double machTimeToSeconds() {
  static const double seconds = [] {
    const long ticks = ::sysconf(_SC_CLK_TCK);
    // At 100 ticks a second one tick is 0.01 s, which is also the fallback. The value is worked
    // out once and kept.
    return ticks > 0 ? 1.0 / double(ticks) : 0.01;
  }();
  return seconds;
}

quint64 pageSize() {
  static const quint64 size = [] {
    const long bytes = ::sysconf(_SC_PAGESIZE);
    return bytes > 0 ? quint64(bytes) : quint64(4096);
  }();
  return size;
}

}  // namespace LibProc
