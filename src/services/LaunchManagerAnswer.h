#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

#include "platform/SystemdManager.h"

// What one manager said over D-Bus of its services, kept so that a change it signals is asked about alone.
struct LaunchManagerAnswer {
  QHash<QString, SystemdManager::Unit> units;             // the services it has loaded, by name
  QHash<QString, SystemdManager::Properties> properties;  // of every one it loaded (not of "not-found" ones)
  QString controlGroup;  // the manager's own, where its units' groups are; empty when it did not say

  // The whole set: one ListUnits, then the properties of every loaded service in one pass; null when it did not
  // answer.
  // Never ListUnitFiles: the manager works out each file's state by reading every folder of its search path again,
  // seconds for a thousand units; the states of files it has not loaded come from our own reading of those folders.
  // `scanned` is kept for callers; every loaded unit's properties are asked.
  static std::optional<LaunchManagerAnswer> ask(const SystemdManager::Connection& bus,
                                                const std::optional<QSet<QString>>& scanned = std::nullopt);
  // Asks again for the named services only (and, when unit files changed, for those whose properties are kept);
  // false when it did not answer.
  // Never loads a unit: one it has not loaded is left out, as ListUnits leaves it out.
  bool update(const SystemdManager::Connection& bus, bool files, const QSet<QString>& units,
              const std::optional<QSet<QString>>& scanned = std::nullopt);

  bool operator==(const LaunchManagerAnswer&) const = default;
};
