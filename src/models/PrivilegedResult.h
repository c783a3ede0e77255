#pragma once

#include <QString>

// The outcome of a launch-item action, privileged or not.
struct PrivilegedResult {
  enum class Kind { succeeded, cancelled, failed };
  Kind kind = Kind::succeeded;
  QString message;  // with failed: why; with succeeded: what the tools warned of, or empty

  static PrivilegedResult succeeded() { return {Kind::succeeded, {}}; }
  static PrivilegedResult succeeded(const QString& warning) { return {Kind::succeeded, warning}; }
  // The user dismissed the administrator prompt; not an error.
  static PrivilegedResult cancelled() { return {Kind::cancelled, {}}; }
  static PrivilegedResult failed(const QString& message) { return {Kind::failed, message}; }

  bool operator==(const PrivilegedResult&) const = default;
};
