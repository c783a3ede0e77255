#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

// The [Desktop Entry] group of a desktop entry file, by the freedesktop Desktop Entry rules.
class DesktopEntryText {
 public:
  static DesktopEntryText parse(const QString& text);

  bool hasGroup() const { return m_hasGroup; }
  // A string value with \s \n \t \r \\ decoded; localized keys ("Name[de]") are separate keys.
  std::optional<QString> value(const QString& key) const;
  bool boolean(const QString& key, bool fallback) const;
  // A ";"-separated list value.
  QStringList list(const QString& key) const;

  // Exec= split as systemd's autostart generator splits it: the Desktop Entry quoting, words that
  // are only a field code (%f %u …) dropped, "%%" as "%", then the C escapes of a unit's ExecStart=.
  static QStringList execWords(const QString& exec);
  // Whether the entry starts at login on one of the given desktops ($XDG_CURRENT_DESKTOP).
  bool startsAtLogin(const QStringList& desktops) const;
  // Why the desktop's systemd generator makes no unit of the entry (Hidden=true, X-systemd-skip,
  // a phase the session starts itself, no Exec, not an application, a TryExec not found), or
  // nothing when it makes one.
  std::optional<QString> whyNotGenerated() const;

 private:
  bool m_hasGroup = false;
  QHash<QString, QString> m_values;
};
