#pragma once

#include <QString>
#include <optional>

// systemd's "%" specifiers of unit files, resolved as the manager that loads the unit would: the unit's
// own names, the manager's account and folders, and the machine's names.
namespace UnitSpecifiers {

// The manager a unit belongs to.
struct Manager {
  bool user = true;
  QString home;        // %h
  quint32 uid = 0;     // %U, %u
  quint32 gid = 0;     // %G, %g
  QString configHome;  // %E, %S; %L is its "log" folder
  QString cacheHome;   // %C
  QString runtimeDir;  // %t

  // The user's manager for the account and folders (XDG_* of this environment, else their defaults).
  static Manager forUser(const QString& home, quint32 uid);
  static Manager forSystem();
};

struct Expansion {
  std::optional<QString> text;  // absent: a specifier is unknown or cannot be resolved
  QString refused;              // that specifier ("%Z"), when text is absent
};

// The text with every specifier of `unit` (a unit name such as "tpl@a-b.service") replaced; a lone "%" at
// the end stays. fragmentPath is the unit file's path, for %y and %Y.
Expansion expand(const QString& text, const QString& unit, const QString& fragmentPath, const Manager& manager);

// systemd's unescaping of a unit name part: "-" is "/", "\xNN" a byte.
QString unescape(const QString& part);

}  // namespace UnitSpecifiers
