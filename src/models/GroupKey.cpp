#include "models/GroupKey.h"

#include <QSet>

namespace GroupKey {

QString app(const ProcessEntry& process, const AppKeyOf& appKeyOf) {
  if (appKeyOf)
    if (const auto key = appKeyOf(process)) return *key;
  return QStringLiteral("name:") + process.name;
}

QString ancestor(const ProcessEntry& process, const QHash<qint32, ProcessEntry>& byPid, const AppKeyOf& appKeyOf) {
  QSet<qint32> visited;
  const ProcessEntry* current = &process;
  while (current && appKeyOf) {
    // pids 0 and 1 end the walk, and so does a parent chain that loops back.
    if (current->pid < 2 || visited.contains(current->pid)) break;
    visited.insert(current->pid);
    if (const auto key = appKeyOf(*current)) return *key;
    const auto parent = byPid.constFind(current->ppid);
    current = parent == byPid.cend() ? nullptr : &parent.value();
  }
  // The process's own key last: pids 0 and 1 skip their own step, yet pid 1 joins its daemons.
  return app(process, appKeyOf);
}

}  // namespace GroupKey
