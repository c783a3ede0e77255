#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <optional>

#include "platform/KernelRoot.h"

// What a descriptor refers to, from the target of its /proc/<pid>/fd link.
enum class FdKind { socket, vnode, other };

struct FdInfo {
  qint32 fd = 0;
  FdKind kind = FdKind::other;
  quint64 inode = 0;  // the socket's inode for "socket:[inode]", else 0

  bool operator==(const FdInfo&) const = default;
};

// The fields of /proc/<pid>/stat that the scan and the samplers use.
struct ProcStat {
  qint32 pid = 0;
  QString comm;
  char state = 0;  // R, S, D, Z (exited, not yet reaped), ...
  qint32 ppid = 0;
  quint32 flags = 0;  // the kernel's PF_* flags
  quint64 utime = 0;  // clock ticks
  quint64 stime = 0;
  qint32 nice = 0;
  qint32 threads = 0;
  quint64 startTicks = 0;  // clock ticks after boot
  quint64 rssPages = 0;

  // A kernel thread (PF_KTHREAD, or kthreadd and its children): no executable, not a process.
  bool isKernelThread() const;
  // Exited and not yet reaped: its memory, executable, arguments and descriptors are gone.
  bool isZombie() const { return state == 'Z' || state == 'X'; }
};

struct ExecutablePath {
  QString path;
  bool deleted = false;  // the running image is no longer the file at `path`: replaced or removed
};

// The per-process readers over /proc (the Linux counterpart of the libproc calls).
// Every reader gives an absent value when the process is gone or not readable.
namespace LibProc {

// Numeric entries of <proc>, in directory order.
QList<qint32> pids(const KernelRoot& root = {});

// Parsed after the last ")", so a command name holding ") (" cannot shift the fields.
std::optional<ProcStat> parseStat(QByteArrayView text);
// The effective uid: the second number of the "Uid:" line.
std::optional<quint32> parseEffectiveUid(QByteArrayView status);

std::optional<ProcStat> stat(qint32 pid, const KernelRoot& root = {});
std::optional<quint32> effectiveUid(qint32 pid, const KernelRoot& root = {});
// Resident pages from statm, the exact count that ps and top show; the rss field of stat is an
// approximation that can be far off.
std::optional<quint64> residentPages(qint32 pid, const KernelRoot& root = {});
std::optional<quint64> parseResidentPages(QByteArrayView statm);
// The link's " (deleted)" suffix is stripped only when the file at the full link text is not the
// running image, so a file really named "x (deleted)" keeps its name.
std::optional<ExecutablePath> executablePath(qint32 pid, const KernelRoot& root = {});
// The first argument of the command line (up to its first zero byte); empty for kernel threads.
std::optional<QString> firstArgument(qint32 pid, const KernelRoot& root = {});
// True while <proc>/<pid> still exists.
bool exists(qint32 pid, const KernelRoot& root = {});

// The descriptor table; absent when it cannot be read.
std::optional<QList<FdInfo>> fileDescriptors(qint32 pid, const KernelRoot& root = {});
std::optional<QString> workingDirectory(qint32 pid, const KernelRoot& root = {});
std::optional<QString> vnodePath(qint32 pid, qint32 fd, const KernelRoot& root = {});

// Seconds per unit of the CPU times in stat (one clock tick).
double machTimeToSeconds();
quint64 pageSize();

}  // namespace LibProc
