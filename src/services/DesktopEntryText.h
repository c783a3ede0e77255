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

  // Exec= split by the Desktop Entry quoting, field codes (%f %u …) dropped and "%%" kept as "%".
  static QStringList execWords(const QString& exec);
  // Whether the entry starts at login on one of the given desktops ($XDG_CURRENT_DESKTOP).
  bool startsAtLogin(const QStringList& desktops) const;

 private:
  bool m_hasGroup = false;
  QHash<QString, QString> m_values;
};
