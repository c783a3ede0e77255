#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

#include "models/HiddenSocket.h"
#include "models/PortEntry.h"
#include "models/ProcessEntry.h"
#include "models/SocketInfo.h"
#include "platform/KernelRoot.h"
#include "platform/LibProc.h"
#include "platform/PSSampler.h"
#include "platform/ProcessDir.h"
#include "platform/SocketReader.h"
#include "platform/StatHandles.h"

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
  // Listening sockets no listed process was seen holding, in the table's order by inode.
  QList<HiddenSocket> hiddenSockets;
  QSet<qint32> deletedExecutables;  // pids whose executable was replaced or removed since it started
  // The control group file of each process new to this scan, read with its other files: what
  // its launch job is looked up by, without finding its folder a second time.
  QHash<qint32, QString> controlGroups;
  qint64 threads = 0;  // the threads of the listed processes (kernel threads are none of them)

  bool operator==(const Result&) const = default;
};

// What one scan keeps for the next, so that work is done only where something can have changed:
// per process (pid and start time) its path, first argument, effective uid, resident memory and
// socket descriptors, and its stat file kept open. A process that neither ran nor changed its
// memory since costs one read of its stat line. A process's descriptors are walked when it has
// lived to the scan after the one that found it (most processes of a build are gone by then),
// when it is exec'd, when it ran (or appeared) while a socket of its uid belongs to no known
// process and no process walked before it in this scan was found holding that socket, and in every scan at least kFullWalkMs after the previous full walk (a descriptor
// passed between processes shows up by then). A full walk passes over a process that did not run,
// whose descriptor count and owner are what they were at its last walk and whose user holds no
// socket newly left without a process; every kCompleteWalkMs a walk passes over nothing. TCP
// connections are dumped again only when the kernel's counters say they changed, and in every
// full walk.
class State {
 public:
  static constexpr qint64 kFullWalkMs = 10'000;
  static constexpr qint64 kCompleteWalkMs = 60'000;

  // `steadyMs` is the clock of the full walks; a monotonic clock when not given.
  explicit State(std::function<qint64()> steadyMs = {});

  // Descriptor tables the last scan walked, and whether it walked all of them.
  qsizetype lastWalks() const { return m_walks; }
  bool lastWasFull() const { return m_lastFull; }
  bool lastWasComplete() const { return m_lastComplete; }
  // Whether the last scan read the process list afresh instead of keeping the previous one.
  bool lastListed() const { return m_listed; }

  // The account whose eyes the scans read with (root reads every process's descriptors, another
  // account its own); this program's effective user unless set (a canned tree's tests).
  void setReader(quint32 uid) { m_reader = uid; }

 private:
  friend Result scan(const KernelRoot& root, PSSampler::History& history, State& state);
  std::optional<quint32> m_reader;

  struct Known {
    quint64 startTicks = 0;
    quint64 cpuTicks = 0;
    QString comm;
    quint32 uid = 0;
    std::optional<QString> path;
    bool deleted = false;
    std::optional<ImageIdentity> image;  // its code fingerprint 0 while its maps wait for the next scan
    bool listening = false;  // its maps were read again when it started listening
    std::optional<QString> argv0;
    bool argumentDeferred = false;  // argv0 not read yet: the next scan reads it
    QString name;  // shown, worked out from the path, comm and first argument whenever one of them changes
    quint64 statRss = 0;  // the rss field of stat, which moves with the resident count
    quint64 resident = 0;  // pages
    bool walked = false;  // socketFds are the descriptors' own, not yet to be read
    bool accessible = false;
    QList<FdInfo> socketFds;
    // The owner of the descriptor folder and the kernel's count of descriptors at the last walk.
    std::optional<ProcFolder::DescriptorTable> table;
    quint64 scan = 0;  // the last scan that saw it
  };
  QHash<qint32, Known> m_known;
  quint64 m_scans = 0;
  StatHandles m_statHandles;
  QHash<qint32, quint64> m_kernelThreads;  // pid to the inode of its /proc folder
  // The last pid handed out and the number of tasks, as <proc>/loadavg gave them at the last
  // listing: while neither moves, no task was created or reaped, so the listing still holds.
  std::optional<std::pair<qint64, qint64>> m_tasks;
  QList<ProcFolder::Entry> m_entries;
  SocketReader::Connections m_connections;
  QSet<quint64> m_unplaced;  // sockets no process held at the last look; left to the next full walk
  QSet<quint64> m_unplacedAtFull;  // the same at the last full walk; left to the next complete walk
  std::optional<qint64> m_boot;  // fixed until the machine restarts
  std::optional<qint64> m_lastFullMs;
  std::optional<qint64> m_lastCompleteMs;
  std::function<qint64()> m_clock;
  qsizetype m_walks = 0;
  bool m_lastFull = false;
  bool m_lastComplete = false;
  bool m_listed = false;
};

// Every process of the live /proc, with the CPU share since the previous call of this function.
Result scan();
// A full scan over any root, against the caller's CPU history: every file of every process read.
Result scan(const KernelRoot& root, PSSampler::History& history);
// A scan that reuses what `state` kept from the previous one.
Result scan(const KernelRoot& root, PSSampler::History& history, State& state);

// "btime" of <proc>/stat: the boot as seconds since 1970; 0 when unreadable.
qint64 bootTime(const KernelRoot& root = {});
// A start time in clock ticks after boot as a date.
QDateTime startTimeOf(quint64 startTicks, qint64 bootSeconds);

// The process table; processes that exit while it is read, and kernel threads, are left out.
QList<KinfoProc> kinfoList(const KernelRoot& root = {});

// When the process now holding the pid started, computed exactly as the scan does; none when gone.
std::optional<QDateTime> startTime(qint32 pid, const KernelRoot& root = {});

// The port rows of hidden sockets, each with its uid's user; one per distinct row id.
QList<PortEntry> hiddenRows(const QList<HiddenSocket>& sockets);

// Whether the kernel's name for a process is its executable's, so that its first argument can
// name it otherwise only through a path (a program started under another name).
bool namedByItsExecutable(const std::optional<QString>& path, const QString& comm);
// The name a process is shown by.
QString displayName(const std::optional<QString>& path, const QString& comm, const std::optional<QString>& argv0,
                    qint32 pid);

}  // namespace ProcessScanner
