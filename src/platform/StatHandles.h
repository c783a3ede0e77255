#pragma once

#include <QHash>
#include <optional>

#include "platform/LibProc.h"

class ProcFolder;

// "<pid>/stat" files kept open from one scan to the next: reading one again is a single pread,
// where opening it makes the kernel look the process up by path. A handle stays with the process
// it was opened on; once that process is reaped, reading through it fails, so a pid taken by
// another process is never read through an old handle.
class StatHandles {
 public:
  // At most `capacity` handles; by default half of the descriptors the process may hold.
  explicit StatHandles(std::optional<qsizetype> capacity = std::nullopt);
  ~StatHandles();
  StatHandles(const StatHandles&) = delete;
  StatHandles& operator=(const StatHandles&) = delete;

  // The stat line of the process listed as `pid` with folder `inode`, through its kept handle or
  // a new one; none when no process holds the pid.
  std::optional<ProcStat> read(const ProcFolder& proc, qint32 pid, quint64 inode);
  // Closes the handles of pids for which `keep` says false.
  template <typename Keep>
  void retain(Keep keep) {
    for (auto it = m_open.begin(); it != m_open.end();) {
      if (keep(it.key())) {
        ++it;
      } else {
        close(it->fd);
        it = m_open.erase(it);
      }
    }
  }
  qsizetype size() const { return m_open.size(); }
  qsizetype capacity() const { return m_capacity; }

 private:
  struct Handle {
    int fd = -1;
    quint64 inode = 0;
  };
  static void close(int fd);

  QHash<qint32, Handle> m_open;
  qsizetype m_capacity = 0;
};
