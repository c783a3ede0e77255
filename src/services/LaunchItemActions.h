#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "models/LaunchItem.h"
#include "models/PrivilegedResult.h"
#include "platform/Trash.h"

// Load, unload and remove a launchd job, as the user (launchctl directly) or as root (one
// administrator prompt). Every function blocks; the store calls them from a worker thread.
namespace LaunchItemActions {

// launchctl argument lists to try in order: load = bootstrap, then the older load -w;
// unload = bootout, then unload -w; remove = bootout only when loaded. The label operand is
// always "<domain>/<label>" and the path is absolute, so neither can be read as an option.
QList<QStringList> commands(LaunchItemAction action, const LaunchItem& item);

PrivilegedResult runUnprivileged(LaunchItemAction action, const LaunchItem& item);
PrivilegedResult runPrivileged(LaunchItemAction action, const LaunchItem& item);

// The root part of a privileged removal: unload when loaded, then delete the property list
// only while it is still the file that was copied to the Trash (original). Exit status 3
// means it was not removed, 4 that it was removed but the unload failed.
QString removalCommand(const LaunchItem& item, const Trash::FileIdentity& original);

// Unloads when loaded and moves the property list to the Trash.
PrivilegedResult removeUnprivileged(const LaunchItem& item);
// Copies the property list to the Trash as the user, then unloads and deletes the original as
// root; the copy is taken back out when the original stays.
PrivilegedResult removePrivileged(const LaunchItem& item);

}  // namespace LaunchItemActions
