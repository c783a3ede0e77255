#pragma once

#include <QString>

// The outcome of a relaunch as root: on launched the caller quits, the root copy already runs.
struct ElevationResult {
  enum class Kind { launched, cancelled, failed };
  Kind kind = Kind::launched;
  QString message;  // only with failed

  static ElevationResult launched() { return {Kind::launched, {}}; }
  static ElevationResult cancelled() { return {Kind::cancelled, {}}; }
  static ElevationResult failed(const QString& message) { return {Kind::failed, message}; }

  bool operator==(const ElevationResult&) const = default;
};
