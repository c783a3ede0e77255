#pragma once

#include <QHash>
#include <QString>

#include "models/ProcessEntry.h"

// Group keys shared by the process and port tables: "bundle:" + an outermost bundle path,
// or "name:" + a process name.
namespace GroupKey {

// The first process on the way up the parent chain whose executable lies in an application
// bundle decides, so a helper tool started by an application joins that application's group.
QString ancestor(const ProcessEntry& process, const QHash<qint32, ProcessEntry>& byPid);

}  // namespace GroupKey
