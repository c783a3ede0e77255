#include "services/LaunchManagerAnswer.h"

namespace {

// More changed units than this are asked for with one ListUnits of them all.
constexpr qsizetype kMaxPatterns = 256;

bool isService(const QString& name) { return name.endsWith(QLatin1String(".service")); }

// Every unit the manager loaded: its file, drop-ins, file state and commands are its own answer, and a file changed
// since it loaded it is said by it alone (NeedDaemonReload).
bool needsProperties(const SystemdManager::Unit& unit) { return unit.loadState != QLatin1String("not-found"); }

// Takes the units with their properties, asked in one pass.
void take(const SystemdManager::Connection& bus, LaunchManagerAnswer& answer, const QList<SystemdManager::Unit>& units) {
  QList<std::pair<QString, QString>> asked;
  for (const SystemdManager::Unit& unit : units) {
    answer.units.insert(unit.name, unit);
    if (needsProperties(unit)) asked.append({unit.objectPath, unit.name});
  }
  const QHash<QString, SystemdManager::Properties> answered = bus.properties(asked);
  for (const SystemdManager::Unit& unit : units) {
    if (const auto p = answered.constFind(unit.name); p != answered.cend())
      answer.properties.insert(unit.name, *p);
    else
      answer.properties.remove(unit.name);
  }
}

}  // namespace

std::optional<LaunchManagerAnswer> LaunchManagerAnswer::ask(const SystemdManager::Connection& bus,
                                                            const std::optional<QSet<QString>>& scanned) {
  const auto units = bus.listUnits();
  if (!units) return std::nullopt;
  Q_UNUSED(scanned);
  LaunchManagerAnswer answer;
  QList<SystemdManager::Unit> services;
  for (const SystemdManager::Unit& unit : *units)
    if (isService(unit.name)) services << unit;
  take(bus, answer, services);
  // Asked with the whole set only: a manager keeps its group while it runs, and one replaced is asked in full.
  answer.controlGroup = bus.controlGroup().value_or(QString());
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
  QList<SystemdManager::Unit> taken;
  for (const SystemdManager::Unit& unit : *listed) {
    if (!names.contains(unit.name)) continue;
    seen.insert(unit.name);
    taken << unit;
  }
  take(bus, *this, taken);
  for (const QString& name : std::as_const(names)) {
    if (seen.contains(name)) continue;
    units.remove(name);
    properties.remove(name);
  }
  return true;
}
