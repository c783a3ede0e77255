#pragma once

#include <QString>

// How a process was started. One of five cases; the fields a case does not use stay at their
// defaults, so equality and hashing are by case and value.
struct LaunchOrigin {
  enum class Kind { launchdJob, launchd, parent, kernel, unknown };

  Kind kind = Kind::unknown;
  QString label;      // launchdJob
  QString plistPath;  // launchdJob
  bool isApp = false;  // launchd: the executable lies inside an application bundle
  QString name;       // parent
  qint32 pid = 0;     // parent

  // Started by pid 1 from a known job definition.
  static LaunchOrigin launchdJob(const QString& label, const QString& plistPath);
  // Started by pid 1, no job definition found.
  static LaunchOrigin launchd(bool isApp);
  static LaunchOrigin parent(const QString& name, qint32 pid);
  // The kernel itself, pid 1, or a process whose parent pid is 0.
  static LaunchOrigin kernel();
  // The parent is no longer in the list.
  static LaunchOrigin unknown();

  bool operator==(const LaunchOrigin&) const = default;
};

size_t qHash(const LaunchOrigin& origin, size_t seed = 0);
