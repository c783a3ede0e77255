#include "models/GroupKey.h"

#include <QSet>

#include "models/BundlePaths.h"

namespace GroupKey {

QString ancestor(const ProcessEntry& process, const QHash<qint32, ProcessEntry>& byPid) {
  QSet<qint32> visited;
  const ProcessEntry* current = &process;
  while (current) {
    // pids 0 and 1 end the walk, and so does a parent chain that loops back.
    if (current->pid < 2 || visited.contains(current->pid)) break;
    visited.insert(current->pid);
    if (current->path) {
      if (const auto bundle = outermostBundlePath(*current->path))
        return QStringLiteral("bundle:") + *bundle;
    }
    const auto parent = byPid.constFind(current->ppid);
    current = parent == byPid.cend() ? nullptr : &parent.value();
  }
  if (process.path) {
    if (const auto bundle = outermostBundlePath(*process.path)) return QStringLiteral("bundle:") + *bundle;
  }
  return QStringLiteral("name:") + process.name;
}

}  // namespace GroupKey
