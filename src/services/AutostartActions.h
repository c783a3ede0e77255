#pragma once

#include <QByteArray>
#include <QString>

#include "models/LaunchItem.h"
#include "models/PrivilegedResult.h"

// Autostart entries acted on as the desktop treats them: the user's entry in
// ~/.config/autostart overrides a machine-wide one of the same name, and Hidden=true in it turns
// the entry off for that user. The desktop's generator turns each entry it starts into the unit
// app-<id>@autostart.service, so the user's manager reloads after every change.
namespace AutostartActions {

// The user's entry of the same name: the file an unload or a load writes.
QString userEntryPath(const LaunchItem& item);

// The entry's text with key=value in its [Desktop Entry] group (the existing line replaced, or a
// line added at the group's end; a group added when there is none).
QByteArray withKey(const QByteArray& text, const QString& key, const QString& value);

// unload: stop the program, write the user's entry with Hidden=true (a copy of a machine-wide
// entry), reload. load: Hidden=false (and X-GNOME-Autostart-enabled=true where it was false),
// reload, then start the generator's unit; an entry no one starts says why. remove: stop, move
// the user's file to the Trash, reload.
PrivilegedResult run(LaunchItemAction action, const LaunchItem& item);
PrivilegedResult remove(const LaunchItem& item);

}  // namespace AutostartActions
