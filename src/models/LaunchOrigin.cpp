/*
 * Builds the value for each way a process can start: a factory sets the kind and only the fields
 * that kind uses, and the rest keep their defaults.
 */
#include "models/LaunchOrigin.h"

#include <QHashFunctions>

LaunchOrigin LaunchOrigin::launchdJob(const QString& label, const QString& plistPath) {
  LaunchOrigin origin;
  origin.kind = Kind::launchdJob;
  origin.label = label;
  origin.plistPath = plistPath;
  return origin;
}

LaunchOrigin LaunchOrigin::launchd(bool isApp) {
  LaunchOrigin origin;
  origin.kind = Kind::launchd;
  origin.isApp = isApp;
  return origin;
}

LaunchOrigin LaunchOrigin::parent(const QString& name, qint32 pid) {
  LaunchOrigin origin;
  origin.kind = Kind::parent;
  origin.name = name;
  origin.pid = pid;
  return origin;
}

LaunchOrigin LaunchOrigin::kernel() {
  LaunchOrigin origin;
  origin.kind = Kind::kernel;
  return origin;
}

LaunchOrigin LaunchOrigin::unknown() { return {}; }

// Hashing all the fields works for any kind, because the unused ones hold the same defaults in
// equal origins.
size_t qHash(const LaunchOrigin& o, size_t seed) {
  return qHashMulti(seed, static_cast<int>(o.kind), o.label, o.plistPath, o.isApp, o.name, o.pid);
}
