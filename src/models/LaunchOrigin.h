#pragma once

#include <QString>

// How a process was started. One of five cases; the fields a case does not use stay at their
// defaults, so equality and hashing are by case and value.
struct LaunchOrigin {
  enum class Kind { launchdJob, launchd, parent, kernel, unknown };

  Kind kind = Kind::unknown;
  QString label;      // launchdJob: the unit (or autostart entry)
  QString plistPath;  // launchdJob: its definition file; empty when none is listed
  bool isApp = false;  // launchd: started by the desktop as an application (an app-….scope)
  QString name;       // parent
  qint32 pid = 0;     // parent

  // Started by a service manager as a unit.
  static LaunchOrigin launchdJob(const QString& label, const QString& plistPath);
  // Started by a service manager outside any service unit.
  static LaunchOrigin launchd(bool isApp);
  static LaunchOrigin parent(const QString& name, qint32 pid);
  // The kernel itself, pid 1, or a process whose parent pid is 0.
  static LaunchOrigin kernel();
  // The parent is no longer in the list.
  static LaunchOrigin unknown();

  bool operator==(const LaunchOrigin&) const = default;
};

size_t qHash(const LaunchOrigin& origin, size_t seed = 0);
