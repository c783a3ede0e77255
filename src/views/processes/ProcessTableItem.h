#pragma once

#include <QString>
#include <memory>

#include "models/ProcessEntry.h"
#include "models/ProcessGroup.h"

// A header's group, shared by the copies of its line: every line is copied on every refresh, and a
// group (its members and two summary rows) is many times a process line's size.
class SharedProcessGroup {
 public:
  SharedProcessGroup() = default;
  explicit SharedProcessGroup(const ProcessGroup& group) : m_group(std::make_shared<const ProcessGroup>(group)) {}

  explicit operator bool() const { return bool(m_group); }
  const ProcessGroup& operator*() const { return *m_group; }
  const ProcessGroup* operator->() const { return m_group.get(); }
  bool operator==(const SharedProcessGroup& other) const {
    return m_group == other.m_group || (m_group && other.m_group && *m_group == *other.m_group);
  }

 private:
  std::shared_ptr<const ProcessGroup> m_group;
};

// One line of the flattened process table: a process on its own, a group header, or a member
// shown under its expanded group. A process is a single or a child, never both, so ids are unique.
struct ProcessTableItem {
  enum class Kind { single, header, child };

  Kind kind = Kind::single;
  ProcessEntry entry;                // single and child
  SharedProcessGroup group;          // header

  static ProcessTableItem single(const ProcessEntry& entry) { return {Kind::single, entry, {}}; }
  static ProcessTableItem child(const ProcessEntry& entry) { return {Kind::child, entry, {}}; }
  static ProcessTableItem header(const ProcessGroup& group) { return {Kind::header, {}, SharedProcessGroup(group)}; }

  bool isProcess() const { return kind != Kind::header; }
  // "p" and the pid, or "g" and the group key.
  QString id() const;

  bool operator==(const ProcessTableItem&) const = default;
};
