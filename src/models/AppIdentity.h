#pragma once

#include <QString>
#include <optional>

// The application a process belongs to on Linux, where there are no application bundles: the
// desktop's own unit for a launched app (systemd's names for desktop-launched apps, flatpak and
// snap ids), else an install folder private to one application, else nothing.
struct AppRef {
  QString key;    // "app:" + application id, or "folder:" + the application's folder
  QString title;  // the desktop entry's Name, the folder's name
  QString icon;   // the desktop entry's Icon; empty when none

  bool operator==(const AppRef&) const = default;
};

namespace AppIdentity {

// The application id of a unit name: app-<launcher>-<id>-<n>.scope, app-[<launcher>-]<id>@<n>.service,
// app-<id>.slice (an id with a dot), flatpak's app-flatpak-<id>-<n>.scope, snap.<snap>.<app>… as
// "<snap>_<app>" (the name of its desktop entry). systemd's \xNN escapes are undone.
std::optional<QString> idOfUnit(const QString& unit);

// The application id of a control-group file's text (the unified "0::" line, else the systemd
// v1 hierarchy's): the innermost unit that names one. A scope that names none (a terminal's
// shell, a login session) is a context of its own and ends the search.
std::optional<QString> idOfControlGroup(const QString& text);

// The folder of an executable that belongs to one application: /opt/<x>, /usr/lib/<x>,
// /usr/share/<x>, /snap/<x>, an AppImage's mount (/tmp/.mount_<name>…).
std::optional<QString> applicationFolder(const QString& path);
// The shown name of such a folder: its last component, an AppImage's without the mount's marks.
QString folderTitle(const QString& folder);

}  // namespace AppIdentity
