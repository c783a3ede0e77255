#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "models/LaunchItem.h"
#include "models/PrivilegedResult.h"
#include "platform/Trash.h"
#include "services/LaunchUnitFacts.h"

// Start, stop, enable, disable and remove a unit with what triggers it (timers, sockets, paths),
// or an autostart entry, through systemctl: as the user (the user's manager) or as root (the
// system manager: one administrator prompt). Every function blocks; the store calls them from a
// worker thread.
namespace LaunchItemActions {

// Why the action cannot be taken on the item, or nothing: a unit whose name systemd rejects gets none;
// a bare template is never started or removed (only its instances run); a mask is not removed (that
// would unmask the unit it hides); a package's file or one of the distribution's folders is not
// removed (Unload turns it off); a unit whose drop-in folders hold a FIFO, socket or device is not
// named to systemctl at all (it would wait on it for good).
std::optional<QString> refusal(LaunchItemAction action, const LaunchItem& item);

// systemctl argument lists run in order until one fails, from what the manager said (facts):
//   load   = unmask (a mask), start the triggers and the unit, enable what is not enabled (a
//            static unit without triggers too, so that systemctl says why that does nothing);
//   unload = stop the triggers and the unit, disable those that are enabled;
//   remove = stop what runs, disable every one (a `systemctl link` goes with it).
// Autostart entries are not driven here (see AutostartActions). Unit names follow "--".
QList<QStringList> commands(LaunchItemAction action, const LaunchItem& item, const LaunchUnitFacts& facts);
// The same from the item's last refresh alone.
QList<QStringList> commands(LaunchItemAction action, const LaunchItem& item);

PrivilegedResult runUnprivileged(LaunchItemAction action, const LaunchItem& item);
PrivilegedResult runPrivileged(LaunchItemAction action, const LaunchItem& item);

// A file whose copy the user put in the Trash, for root to delete while it is still that file.
struct CopiedFile {
  QByteArray path;
  Trash::FileIdentity identity;
  bool operator==(const CopiedFile&) const = default;
};

// The triggers' own unit files that go with the unit: those beside it, links left out.
QList<QByteArray> triggerFiles(const LaunchItem& item, const LaunchUnitFacts& facts);

// The root part of a privileged removal: a daemon and its triggers are stopped and disabled, the
// definition is deleted only while it is still the file that was copied to the Trash (original),
// then each trigger file likewise, then the system manager reloads. Exit status 3 means the
// definition was not removed, 4 that it was removed but stopping or disabling failed, 5 that a
// trigger file stayed.
QString removalCommand(const LaunchItem& item, const Trash::FileIdentity& original);
QString removalCommand(const LaunchItem& item, const Trash::FileIdentity& original, const LaunchUnitFacts& facts,
                       const QList<CopiedFile>& triggers = {});

// Stops and disables, moves the definition, its drop-in folder and the triggers' files beside it
// to the Trash and has the manager reload. A file the Trash refuses is said with what was already
// done; a unit the manager still loads from another folder afterwards is a failure that says where.
// Both removals ask the package database first: a package's file is refused, never removed.
PrivilegedResult removeUnprivileged(const LaunchItem& item);
// Copies the definition to the Trash as the user, then removes the original as root; the copy
// is taken back out when the original stays.
PrivilegedResult removePrivileged(const LaunchItem& item);

}  // namespace LaunchItemActions
