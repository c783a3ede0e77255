#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "platform/LaunchFolders.h"

// The drop-in folders systemd reads for a unit (name.d, its template's, each dash prefix's, its type's) in the
// unit folders of one manager, looked at without opening any file in them.
namespace BlockingDropIns {

// The drop-in folder names of a unit: DefinitionFiles::dropInNames() with ".d", then its type's ("service.d").
QStringList folderNames(const QString& unit);

// The first entry of those folders that is not a regular file or a link to one (a FIFO, a socket, a device):
// reading it would block the manager or systemctl for good. Only listings and file types are read.
std::optional<QString> blockingEntry(const QString& unit, const QList<LaunchFolder>& folders, LaunchItemKind kind);

// Why the unit is not handed to systemctl or its manager.
QString refusal(const QString& entry);

}  // namespace BlockingDropIns
