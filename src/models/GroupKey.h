#pragma once

#include <QHash>
#include <QString>
#include <functional>
#include <optional>

#include "models/ProcessEntry.h"

// Group keys shared by the process and port tables: an application's key ("app:" + id,
// "folder:" + its folder), or "name:" + a process name.
namespace GroupKey {

// The application key of one process, when it has an application.
using AppKeyOf = std::function<std::optional<QString>(const ProcessEntry&)>;

// The process's own application, else its name.
QString app(const ProcessEntry& process, const AppKeyOf& appKeyOf);

// The application of the first process on the way up the parent chain (below pid 2 the walk
// ends) that has one, so a terminal's shells join the terminal and a browser's helpers the
// browser; else the process's own name.
QString ancestor(const ProcessEntry& process, const QHash<qint32, ProcessEntry>& byPid, const AppKeyOf& appKeyOf);

}  // namespace GroupKey
