#pragma once

#include <QString>
#include <optional>

#include "models/ProcessEntry.h"
#include "models/ProcessGroup.h"

// One line of the flattened process table: a process on its own, a group header, or a member
// shown under its expanded group. A process is a single or a child, never both, so ids are unique.
struct ProcessTableItem {
  enum class Kind { single, header, child };

  Kind kind = Kind::single;
  ProcessEntry entry;                // single and child
  std::optional<ProcessGroup> group;  // header

  static ProcessTableItem single(const ProcessEntry& entry) { return {Kind::single, entry, std::nullopt}; }
  static ProcessTableItem child(const ProcessEntry& entry) { return {Kind::child, entry, std::nullopt}; }
  static ProcessTableItem header(const ProcessGroup& group) { return {Kind::header, {}, group}; }

  bool isProcess() const { return kind != Kind::header; }
  // "p" and the pid, or "g" and the group key.
  QString id() const;

  bool operator==(const ProcessTableItem&) const = default;
};
