#pragma once

#include "models/LaunchItem.h"
#include "services/DefinitionFiles.h"
#include "services/LaunchItemScanner.h"
#include "services/UnitSpecifiers.h"

// What the scanner's definitions, live state and merge share.
namespace LaunchItemScanner {

UnitSpecifiers::Manager managerOf(LaunchItemKind kind, const Environment& env);
// An autostart entry as read from its file; the folder gives its scope.
LaunchItem itemFromEntry(const DefinitionFiles::Unit& found, const Environment& env);
// The autostart entry at the path (the SourcePath= of the generator's unit), its folder's scope by where it is; none
// when the path names no entry file.
std::optional<LaunchItem> entryFromSource(const QString& path, const Environment& env);
// A name the desktop's autostart generator gives its units: app-<escaped id>@autostart.service.
bool isGeneratedEntryName(const QString& name);
// The manager runs it or is starting, stopping or reloading it.
bool isActive(const LiveJob& job);

}  // namespace LaunchItemScanner
