#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>
#include <optional>

// Icons of files as the desktop shows them: the icon of the desktop entry that starts
// the executable, else the theme icon named like it, else the generic executable icon.
namespace WorkspaceIcons {

QIcon iconForFile(const QString& path);

// The icon theme's "application-x-executable".
QIcon executableIcon();

// The Icon= value of the first desktop entry in `applicationFolders` whose Exec or
// TryExec program is `path` (or has its file name), or whose file is named after it.
std::optional<QString> desktopIconName(const QString& path, const QStringList& applicationFolders);

// The XDG applications folders, most important first.
QStringList applicationFolders();

}  // namespace WorkspaceIcons
