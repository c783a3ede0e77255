#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

#include "models/ProcessEntry.h"
#include "platform/LibProc.h"
#include "platform/ProcessMaps.h"

// One open /proc/<pid> folder: every file of the process is read relative to it, so the kernel
// looks the process up once per scan instead of once per file.
class ProcessDir {
 public:
  // `procFd` is an open <proc> folder.
  ProcessDir(int procFd, qint32 pid);
  ~ProcessDir();
  ProcessDir(const ProcessDir&) = delete;
  ProcessDir& operator=(const ProcessDir&) = delete;

  bool isOpen() const { return m_fd >= 0; }
  qint32 pid() const { return m_pid; }

  std::optional<ProcStat> stat();
  // From "statm".
  std::optional<quint64> residentPages();
  // From "status".
  std::optional<quint32> effectiveUid();
  // The owner of the folder: the effective uid. The kernel shows root as the owner of the files
  // in it for a process that is not dumpable, but never of the folder itself.
  std::optional<quint32> owner();
  std::optional<ExecutablePath> executablePath();
  // The image /proc/<pid>/exe leads to, with the root and mount namespace the process sees.
  std::optional<ImageIdentity> imageIdentity();
  // The files the process maps to execute; absent when its maps cannot be read.
  std::optional<QList<ProcessMaps::CodeFile>> codeFiles();
  std::optional<QString> firstArgument();
  // "cgroup" as it reads (its first 64 KiB).
  std::optional<QByteArray> controlGroup();
  std::optional<QList<FdInfo>> fileDescriptors();
  // Whether the descriptor table could be read, without reading it.
  bool descriptorsReadable();

 private:
  // The whole file into a buffer reused by this thread; valid until the next read.
  std::optional<QByteArrayView> read(const char* name);

  int m_fd = -1;
  qint32 m_pid = 0;
};

// The <proc> folder, open for one scan.
class ProcFolder {
 public:
  explicit ProcFolder(const KernelRoot& root);
  ~ProcFolder();
  ProcFolder(const ProcFolder&) = delete;
  ProcFolder& operator=(const ProcFolder&) = delete;

  struct Entry {
    qint32 pid = 0;
    // The entry's inode: procfs gives a pid's folder a new one when another process takes the pid.
    quint64 inode = 0;
  };

  int fd() const { return m_fd; }
  // "<pid>/stat" without opening the process's folder: the one read a process that did nothing
  // since the last look needs. Files read later through a ProcessDir of the pid may belong to a
  // process that took the pid since.
  std::optional<ProcStat> stat(qint32 pid) const;
  // "<pid>/stat" opened for reading again with readStat; -1 when the pid is free.
  int openStat(qint32 pid) const;
  // The stat line of an open "<pid>/stat" of `pid`, read from its start; none once its process is gone.
  std::optional<ProcStat> readStat(int statFd, qint32 pid) const;
  struct DescriptorTable {
    quint32 owner = 0;
    qint64 count = 0;  // 0 where the kernel does not count (before Linux 6.2)
  };
  // The owner of "<pid>/fd" and how many descriptors the kernel says are open, without listing them.
  std::optional<DescriptorTable> descriptorTable(qint32 pid) const;
  // Numeric entries, ascending.
  QList<qint32> pids() const;
  QList<Entry> entries() const;
  // From "loadavg": the last pid handed out and the number of tasks. Neither moves unless a task
  // is created or reaped, so while both hold the listing does too. None when unreadable.
  std::optional<std::pair<qint64, qint64>> taskMark() const;

 private:
  int m_fd = -1;
};
