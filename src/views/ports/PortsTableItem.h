#pragma once

#include <QString>
#include <optional>

#include "models/PortEntry.h"
#include "models/PortGroup.h"

// One entry of the grouped port list: the only member of a group, a group header, or a member
// shown under its expanded group.
struct PortsTableItem {
  enum class Kind { single, header, child };

  Kind kind = Kind::single;
  PortEntry entry;                 // single and child
  std::optional<PortGroup> group;  // header

  static PortsTableItem single(const PortEntry& entry) { return {Kind::single, entry, std::nullopt}; }
  static PortsTableItem child(const PortEntry& entry) { return {Kind::child, entry, std::nullopt}; }
  static PortsTableItem header(const PortGroup& group) { return {Kind::header, {}, group}; }

  // "group:" and the key for a header, else the entry's id.
  QString id() const { return kind == Kind::header ? QStringLiteral("group:") + group->key : entry.id(); }

  bool operator==(const PortsTableItem&) const = default;
};

// One drawn line of the ports table: a port row, a group header, a section's title bar, or the
// note on processes whose sockets need root, which follows the rows.
struct PortsTableLine {
  enum class Kind { port, header, section, note };

  Kind kind = Kind::port;
  PortEntry entry;                 // port
  std::optional<PortGroup> group;  // header
  QString text;                    // section title, note text
  int count = 0;                   // port: connections of a listener; section: rows
  int indent = 0;                  // port
  bool isAlternate = false;

  QString id() const;
  bool isPort() const { return kind == Kind::port; }

  bool operator==(const PortsTableLine&) const = default;
};
