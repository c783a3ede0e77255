#pragma once

#include <QHash>
#include <QString>
#include <optional>

#include "platform/KernelRoot.h"

// Programs the desktop started itself from a desktop entry, found by their control group: a
// desktop that starts autostart entries without systemd's generator still asks the user's
// manager for a unit per program (app-<launcher>-<id>-<n>.scope, app-[<launcher>-]<id>@<n>.service).
namespace DesktopApps {

struct Running {
  QString unit;    // the scope or service the program runs in
  qint32 pid = 0;  // its first process (the lowest pid in the unit)
  bool operator==(const Running&) const = default;
};

// By desktop entry id ("foo" for foo.desktop): the user's programs that run in such a unit.
// `managerGroup` is the user manager's own control group (its ControlGroup): when it is found in a
// hierarchy, only the groups of the units below it are read, a few folders; otherwise one pass over
// the processes of the kernel root owned by uid.
QHash<QString, Running> running(const KernelRoot& root, quint32 uid, const QString& managerGroup = {});

// The entry id of a unit the desktop starts a program in; nothing for any other unit.
std::optional<QString> entryOfUnit(const QString& unit);

}  // namespace DesktopApps
