#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "models/LaunchItem.h"
#include "models/PrivilegedResult.h"
#include "platform/Trash.h"

// Load, unload and remove a unit or autostart entry through systemctl, as the user (agents: the
// user's manager) or as root (daemons: one administrator prompt). Every function blocks; the
// store calls them from a worker thread.
namespace LaunchItemActions {

// systemctl argument lists run in order until one fails: load = start, then enable when the
// item is not enabled; unload = stop, then disable when it is; remove = stop when loaded, then
// disable. An autostart entry is started and stopped through the unit the desktop made of it
// and never enabled. Unit names follow "--", so none can be read as an option.
QList<QStringList> commands(LaunchItemAction action, const LaunchItem& item);

PrivilegedResult runUnprivileged(LaunchItemAction action, const LaunchItem& item);
PrivilegedResult runPrivileged(LaunchItemAction action, const LaunchItem& item);

// The root part of a privileged removal: a daemon is stopped and disabled, the definition is
// deleted only while it is still the file that was copied to the Trash (original), then the
// system manager reloads. Exit status 3 means it was not removed, 4 that it was removed but
// stopping or disabling failed.
QString removalCommand(const LaunchItem& item, const Trash::FileIdentity& original);

// Stops and disables, moves the definition (and a unit's drop-in folder) to the Trash and has
// the manager reload.
PrivilegedResult removeUnprivileged(const LaunchItem& item);
// Copies the definition to the Trash as the user, then removes the original as root; the copy
// is taken back out when the original stays.
PrivilegedResult removePrivileged(const LaunchItem& item);

}  // namespace LaunchItemActions
