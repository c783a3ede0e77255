#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// The launchd job that starts a running executable, as handed to the triage rules.
struct LaunchJobInfo {
  QString label;
  QString plistPath;
  std::optional<QDateTime> modified;  // absent when the property list's date could not be read

  bool operator==(const LaunchJobInfo&) const = default;
};

size_t qHash(const LaunchJobInfo& job, size_t seed = 0);
