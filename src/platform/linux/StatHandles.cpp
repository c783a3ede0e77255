#include "platform/StatHandles.h"

#include <unistd.h>

#include <algorithm>

#include "platform/DescriptorLimit.h"
#include "platform/ProcessDir.h"

StatHandles::StatHandles(std::optional<qsizetype> capacity)
    // Half of what may be open, less room for everything else the application holds.
    : m_capacity(capacity.value_or(std::max<qsizetype>(0, (DescriptorLimit::current() - 256) / 2))) {}

StatHandles::~StatHandles() {
  for (const Handle& handle : std::as_const(m_open)) close(handle.fd);
}

void StatHandles::close(int fd) { ::close(fd); }

std::optional<ProcStat> StatHandles::read(const ProcFolder& proc, qint32 pid, quint64 inode) {
  if (auto it = m_open.find(pid); it != m_open.end()) {
    if (it->inode == inode)
      if (auto stat = proc.readStat(it->fd, pid)) return stat;
    // The process it was opened on is gone; the pid may already be another's.
    close(it->fd);
    m_open.erase(it);
  }
  if (m_open.size() >= m_capacity) return proc.stat(pid);
  const int fd = proc.openStat(pid);
  if (fd < 0) return std::nullopt;
  auto stat = proc.readStat(fd, pid);
  if (stat) m_open.insert(pid, {fd, inode});
  else close(fd);
  return stat;
}
