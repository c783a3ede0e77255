#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <optional>

#include "platform/LaunchFolders.h"
#include "platform/RegularFile.h"
#include "services/SystemdUnitText.h"

// The files of the launch folders as systemd and the desktop see them: which definition of a
// name wins, which units are enabled, their drop-ins and timers. File names are kept as bytes.
namespace DefinitionFiles {

using Read = RegularFile::FollowedRead;
// A definition file of at most LaunchItemScanner::kMaxFileBytes.
Read read(const QByteArray& nativePath);

struct Unit {
  QString name;  // the file name
  QByteArray native;
  LaunchFolder folder;
  bool masked = false;  // a link to /dev/null: read holds the masked definition when there is one
  Read read;
};

// One service manager's folders (the user's or the system's).
struct Tree {
  QSet<QString> enabled;                           // named in a *.wants/, *.requires/ or *.upholds/ folder
  QHash<QString, SystemdUnitText> timers;          // by the unit they start
  QHash<QString, QMap<QByteArray, QByteArray>> dropIns;  // unit → drop-in name → path, first folder wins
  // The unit's drop-ins in the order systemd applies them (by file name).
  QList<QByteArray> dropInsOf(const QString& unit) const;
};

struct Scan {
  QList<Unit> units;  // services and autostart entries, in folder order, names sorted within a folder
  Tree user;
  Tree system;
};

Scan scan(const QList<LaunchFolder>& folders);
// The tree of the manager that runs items of the kind.
Tree treeOf(const QList<LaunchFolder>& folders, LaunchItemKind kind);

}  // namespace DefinitionFiles
