#pragma once

#include "models/LaunchItem.h"
#include "services/LaunchItemScanner.h"

// Whether an autostart entry starts at login, as the desktop decides it: where systemd's
// autostart generator is installed, its unit for the entry is the answer (the generator skips
// Hidden=true, X-systemd-skip, a missing TryExec, …, and runs an entry GNOME marked disabled);
// elsewhere the entry's own keys (Hidden, X-GNOME-Autostart-enabled, OnlyShowIn, NotShowIn).
namespace AutostartState {

// Whether the generator is installed here.
bool generatorInstalled();

// The item with runAtLoad and isDisabled taken from the generator's unit, when the generator is
// installed and the user manager's answer names the unit (loaded, or not-found: skipped); else
// unchanged.
LaunchItem withGeneratorState(LaunchItem item, const LaunchItemScanner::LiveState& state, bool generator);

// An entry no unit of the generator runs, whose program the desktop started itself: running,
// with that program's pid.
LaunchItem withRunningApp(LaunchItem item, const QHash<QString, DesktopApps::Running>& apps);

// The entry id of an autostart entry's label ("foo" for foo.desktop).
QString entryId(const LaunchItem& item);

}  // namespace AutostartState
