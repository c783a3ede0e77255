#include "services/LaunchManagerAnswer.h"

#include <algorithm>

namespace {

// More changed units than this are asked for with one ListUnits of them all.
constexpr qsizetype kMaxPatterns = 256;

bool isService(const QString& name) { return name.endsWith(QLatin1String(".service")); }

// A unit the manager is running, starting or stopping, or that failed or did not load: its properties say more.
bool needsProperties(const SystemdManager::Unit& unit) {
  return unit.activeState != QLatin1String("inactive") ||
         (unit.loadState != QLatin1String("loaded") && unit.loadState != QLatin1String("not-found"));
}

// The manager lists each name once, in no order of its own: sorted, two answers compare.
QList<SystemdManager::UnitFile> sorted(QList<SystemdManager::UnitFile> files) {
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
  return files;
}

void take(const SystemdManager::Connection& bus, LaunchManagerAnswer& answer, const SystemdManager::Unit& unit) {
  answer.units.insert(unit.name, unit);
  std::optional<SystemdManager::Properties> properties;
  if (needsProperties(unit)) properties = bus.properties(unit.objectPath, unit.name);
  if (properties)
    answer.properties.insert(unit.name, *properties);
  else
    answer.properties.remove(unit.name);
}

}  // namespace

std::optional<LaunchManagerAnswer> LaunchManagerAnswer::ask(const SystemdManager::Connection& bus) {
  const auto units = bus.listUnits();
  const auto files = bus.listUnitFiles();
  if (!units || !files) return std::nullopt;
  LaunchManagerAnswer answer;
  answer.files = sorted(*files);
  for (const SystemdManager::Unit& unit : *units)
    if (isService(unit.name)) take(bus, answer, unit);
  return answer;
}

bool LaunchManagerAnswer::update(const SystemdManager::Connection& bus, bool filesChanged, const QSet<QString>& changed) {
  QSet<QString> names;
  for (const QString& name : changed)
    if (isService(name)) names.insert(name);
  if (names.size() > kMaxPatterns) {
    const auto all = ask(bus);
    if (!all) return false;
    *this = *all;
    return true;
  }
  if (filesChanged) {
    const auto listed = bus.listUnitFiles();
    if (!listed) return false;
    files = sorted(*listed);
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
    take(bus, *this, unit);
  }
  for (const QString& name : std::as_const(names)) {
    if (seen.contains(name)) continue;
    units.remove(name);
    properties.remove(name);
  }
  return true;
}
