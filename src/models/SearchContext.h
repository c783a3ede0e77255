#pragma once

#include <QHash>
#include <QSet>

#include "models/ProcessEntry.h"

// What a term needs beyond its own row.
struct SearchContext {
  QHash<qint32, ProcessEntry> byPid;  // every current process
  // Pids owning a listening port row on a non-loopback address; filled only when a query needs it.
  QSet<qint32> exposedPids;
  // What a leading "~" of a path term stands for; empty leaves the "~" as typed.
  QString home;

  const ProcessEntry* owner(qint32 pid) const {
    const auto it = byPid.constFind(pid);
    return it == byPid.cend() ? nullptr : &it.value();
  }
};
