#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

#include "models/ProcessEntry.h"
#include "models/SocketInfo.h"
#include "platform/KernelRoot.h"
#include "platform/PSSampler.h"

// One process of the kernel's table (/proc/<pid>/stat and the effective uid of status).
struct KinfoProc {
  qint32 pid = 0;
  qint32 ppid = 0;
  quint32 uid = 0;  // effective
  QString comm;
  QDateTime startTime;
  quint64 startTicks = 0;
  quint64 cpuTicks = 0;  // user + system
  quint64 rssBytes = 0;
};

namespace ProcessScanner {

struct Result {
  QList<ProcessEntry> processes;  // in the kernel's order
  QHash<qint32, QList<SocketInfo>> sockets;  // only pids with at least one kept socket
  QSet<qint32> deletedExecutables;  // pids whose executable was replaced or removed since it started

  bool operator==(const Result&) const = default;
};

// Every process of the live /proc, with the CPU share since the previous call of this function.
Result scan();
// The same over any root, against the caller's CPU history.
Result scan(const KernelRoot& root, PSSampler::History& history);

// The process table; processes that exit while it is read, and kernel threads, are left out.
QList<KinfoProc> kinfoList(const KernelRoot& root = {});

// When the process now holding the pid started, computed exactly as the scan does; none when gone.
std::optional<QDateTime> startTime(qint32 pid, const KernelRoot& root = {});

// The name a process is shown by.
QString displayName(const std::optional<QString>& path, const QString& comm, const std::optional<QString>& argv0,
                    qint32 pid);

}  // namespace ProcessScanner
