#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Whether the application starts when the user logs in: an XDG autostart entry of its own.
namespace LoginItem {

enum class Status {
  enabled,           // the effective entry is not hidden and starts this executable
  disabled,
  requiresApproval,  // never on this platform: no approval step exists
  unavailable,       // this executable cannot be named in an entry
};

inline constexpr const char* kFileName = "com.velkaris.quorvane.desktop";

struct Environment {
  QString autostartFolder;            // $XDG_CONFIG_HOME/autostart
  QStringList systemAutostartFolders; // <each of $XDG_CONFIG_DIRS>/autostart, first wins
  // The canonical path of the program to start, or none when it is unknown, deleted, in a
  // temporary folder or not an executable file.
  std::optional<QString> program;

  // The user's folders and the running executable.
  static Environment current();
  // The same folders for a program given by path.
  static Environment forProgram(const QString& path);
};

// The canonical path of an executable regular file that may be started at login, or none.
std::optional<QString> usableProgram(const QString& path);

// The exact contents written for a program, or none when its path cannot be written.
std::optional<QByteArray> entryFor(const QString& program);

Status status(const Environment& environment = Environment::current());

// Nothing on success, else the error text. Disabling removes the entry, or hides it when a
// system-wide entry of the same name exists.
std::optional<QString> setEnabled(bool enabled, const Environment& environment = Environment::current());

QString toText(Status status);

}  // namespace LoginItem
