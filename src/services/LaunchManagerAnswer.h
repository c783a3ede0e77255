#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

#include "platform/SystemdManager.h"

// What one manager said over D-Bus of its services, kept so that a change it signals is asked about alone.
struct LaunchManagerAnswer {
  QList<SystemdManager::UnitFile> files;
  QHash<QString, SystemdManager::Unit> units;             // the services it has loaded, by name
  QHash<QString, SystemdManager::Properties> properties;  // of those that run, failed or did not load

  // The whole set: one ListUnits, one ListUnitFiles, properties only for the units that need them; null when it
  // did not answer.
  static std::optional<LaunchManagerAnswer> ask(const SystemdManager::Connection& bus);
  // Asks again for the unit files (when they changed) and for the named services only; false when it did not answer.
  // Never loads a unit: one it has not loaded is left out, as ListUnits leaves it out.
  bool update(const SystemdManager::Connection& bus, bool files, const QSet<QString>& units);

  bool operator==(const LaunchManagerAnswer&) const = default;
};
