#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/LaunchFolders.h"
#include "platform/RegularFile.h"
#include "services/SystemdUnitText.h"

// The files of the launch folders as systemd and the desktop see them: which definition of a
// name wins, which units are enabled, their drop-ins and timers. File names are kept as bytes.
namespace DefinitionFiles {

using Read = RegularFile::FollowedRead;
// A definition file of at most LaunchItemScanner::kMaxFileBytes; a FIFO or device is never opened.
Read read(const QByteArray& nativePath);
// Why a file could not be read, in a few words ("permission denied", "a FIFO", "a dangling link"); empty
// when it was read or is only too large.
QString unreadableReason(const Read& read);

// The package that installed the file at the path, by the dpkg database in `packages`; absent when none did or there is no database.
std::optional<QString> owningPackage(const QByteArray& nativePath, const QString& packages);

struct Unit {
  QString name;  // the file name
  QByteArray native;
  LaunchFolder folder;
  bool masked = false;  // a link to /dev/null: read holds the masked definition when there is one
  bool linked = false;  // a link under its own name to a file elsewhere
  Read read;
};

struct Timer {
  QString name;
  QByteArray path;
  SystemdUnitText text;       // with its drop-ins applied
  QList<QByteArray> dropIns;  // in the order applied
};

// One service manager's folders (the user's or the system's).
struct Tree {
  QSet<QString> enabled;  // named in a *.wants/, *.requires/ or *.upholds/ folder
  // For each folder of the search path in its order: drop-in folder name without ".d" ("a-b.service",
  // "a-.service", "service") → .conf file name → path.
  QList<QHash<QString, QMap<QByteArray, QByteArray>>> dropInFolders;
  QHash<QString, Timer> timers;  // by the unit they start; the first timer by search order and name
  // The unit's drop-ins in the order systemd applies them: by file name, a name in an earlier folder (and
  // within one folder, in a more specific drop-in folder) hiding the same name elsewhere; the type's
  // top-level folder ("service.d") last in precedence.
  QList<QByteArray> dropInsOf(const QString& unit) const;
};

// The drop-in folder names (without ".d") searched for a unit in each folder, most specific first: the
// name, its template, then the dash prefixes ("a-b-c.service" → "a-b-.service", "a-.service").
QStringList dropInNames(const QString& unit);

struct Scan {
  QList<Unit> units;  // services and autostart entries, in folder order, names sorted within a folder
  Tree user;
  Tree system;
};

Scan scan(const QList<LaunchFolder>& folders);
// The tree of the manager that runs items of the kind.
Tree treeOf(const QList<LaunchFolder>& folders, LaunchItemKind kind);

}  // namespace DefinitionFiles
