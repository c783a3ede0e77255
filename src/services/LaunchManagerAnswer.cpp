#include "services/LaunchManagerAnswer.h"

namespace {

// More changed units than this are asked for with one ListUnits of them all.
constexpr qsizetype kMaxPatterns = 256;

bool isService(const QString& name) { return name.endsWith(QLatin1String(".service")); }

// A unit the manager is running, starting or stopping, or that failed or did not load: its properties say more; so
// do they of one no file we read defines (its file and command are the manager's alone).
bool needsProperties(const SystemdManager::Unit& unit, const std::optional<QSet<QString>>& scanned) {
  if (scanned && unit.loadState != QLatin1String("not-found") && !scanned->contains(unit.name)) return true;
  return unit.activeState != QLatin1String("inactive") ||
         (unit.loadState != QLatin1String("loaded") && unit.loadState != QLatin1String("not-found"));
}

void take(const SystemdManager::Connection& bus, LaunchManagerAnswer& answer, const SystemdManager::Unit& unit,
          const std::optional<QSet<QString>>& scanned) {
  answer.units.insert(unit.name, unit);
  std::optional<SystemdManager::Properties> properties;
  if (needsProperties(unit, scanned)) properties = bus.properties(unit.objectPath, unit.name);
  if (properties)
    answer.properties.insert(unit.name, *properties);
  else
    answer.properties.remove(unit.name);
}

}  // namespace

std::optional<LaunchManagerAnswer> LaunchManagerAnswer::ask(const SystemdManager::Connection& bus,
                                                            const std::optional<QSet<QString>>& scanned) {
  const auto units = bus.listUnits();
  if (!units) return std::nullopt;
  LaunchManagerAnswer answer;
  for (const SystemdManager::Unit& unit : *units)
    if (isService(unit.name)) take(bus, answer, unit, scanned);
  return answer;
}

bool LaunchManagerAnswer::update(const SystemdManager::Connection& bus, bool filesChanged, const QSet<QString>& changed,
                                 const std::optional<QSet<QString>>& scanned) {
  QSet<QString> names;
  for (const QString& name : changed)
    if (isService(name)) names.insert(name);
  // An enable or disable changes the file state the manager gave with the properties.
  if (filesChanged)
    for (auto it = properties.cbegin(); it != properties.cend(); ++it) names.insert(it.key());
  if (names.size() > kMaxPatterns) {
    const auto all = ask(bus, scanned);
    if (!all) return false;
    *this = *all;
    return true;
  }
  if (names.isEmpty()) return true;
  // Patterns are globs: "?" stands for a backslash, whichever way the manager reads one; the names then select.
  QStringList patterns;
  for (const QString& name : std::as_const(names)) patterns << QString(name).replace(QLatin1Char('\\'), QLatin1Char('?'));
  const auto listed = bus.listUnits(patterns);
  if (!listed) return false;
  QSet<QString> seen;
  for (const SystemdManager::Unit& unit : *listed) {
    if (!names.contains(unit.name)) continue;
    seen.insert(unit.name);
    take(bus, *this, unit, scanned);
  }
  for (const QString& name : std::as_const(names)) {
    if (seen.contains(name)) continue;
    units.remove(name);
    properties.remove(name);
  }
  return true;
}
