#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// A unit file read by systemd's own rules: sections, "\" continuations, "#" and ";" comments,
// every assignment kept in order so repeated keys and resets ("Key=" with nothing) work as in
// systemd. Drop-ins are applied by appending their assignments after the unit's; each file is read
// on its own (a continuation or a section never runs into the next).
class SystemdUnitText {
 public:
  static SystemdUnitText parse(const QString& text);
  // Adds a drop-in's assignments after the ones already read.
  void apply(const QString& dropIn);

  // The last assignment of a single-valued setting; absent when never set or reset to empty.
  std::optional<QString> value(const QString& section, const QString& key) const;
  // Every value of a list setting since its last empty assignment.
  QStringList values(const QString& section, const QString& key) const;
  bool hasSection(const QString& section) const { return m_sections.contains(section); }
  // The section's assignments in the order read, empty ones (resets) included.
  QList<std::pair<QString, QString>> entries(const QString& section) const { return m_sections.value(section); }

  // Words of a command line by systemd's quoting: blanks separate, '…' and "…" group, C escapes.
  static QStringList splitCommand(const QString& line);
  // One command of ExecStart= and friends, "-@:+!|" prefixes taken off: the program systemd executes (the first
  // word, looked up through ExecSearchPath= when it has no slash) and the argv it gives it, whose argv[0] is only the
  // name the program sees: with "@" the second word, else the first.
  struct Command {
    QString program;
    QStringList argv;
    bool operator==(const Command&) const = default;
  };
  // Null for an empty line.
  static std::optional<Command> command(const QString& line);

 private:
  void read(const QString& text);
  QHash<QString, QList<std::pair<QString, QString>>> m_sections;
};
