#pragma once

#include <QString>

#include "models/LaunchItem.h"

// The shown words of launch-item actions, in systemd's vocabulary (the raw values "Load",
// "Unload", "Remove" stay for stored and compared values).

// "Start", "Stop", "Remove": a button, a menu item, a confirm button.
QString launchActionWord(LaunchItemAction action);
// "start", "stop", "remove": inside a sentence ("Could not start …").
QString launchActionVerb(LaunchItemAction action);
// "Started", "Stopped", "Removed".
QString launchActionDoneWord(LaunchItemAction action);
// The kind as a noun: "User service"/"System service"; "Autostart entry" for a desktop entry.
QString launchKindWord(const LaunchItem& item);
