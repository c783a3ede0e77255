/*
 * Maps the app's modes, refresh intervals, port filters and stats tabs to raw values and back.
 * Each toRaw() switch is the one place a raw value is written; fromRaw() searches the matching
 * list of all values for the one whose toRaw() equals the input, so the two directions cannot
 * disagree.
 */
#include "viewmodels/StoreTypes.h"

namespace {
// A value is found only if its list holds it, so a new enumerator needs a toRaw() case and a place
// in the list. The match is exact: "ports" does not find "Ports".
template <typename E, typename Raw>
std::optional<E> findByRaw(const QList<E>& all, const Raw& raw) {
  for (E value : all)
    if (toRaw(value) == raw) return value;
  return std::nullopt;
}
}  // namespace

QString toRaw(AppMode mode) {
  switch (mode) {
    case AppMode::processes: return QStringLiteral("Processes");
    case AppMode::ports: return QStringLiteral("Ports");
    case AppMode::triage: return QStringLiteral("Triage");
    case AppMode::ask: return QStringLiteral("Ask");
    case AppMode::launchAgents: return QStringLiteral("Launch Agents");
  }
  return {};
}

// Differs from the raw value for one mode only. "Launch" is not a raw value, so fromRaw() does not
// accept it.
QString title(AppMode mode) {
  return mode == AppMode::launchAgents ? QStringLiteral("Launch") : toRaw(mode);
}

const QList<AppMode>& allAppModes() {
  // Built at the first call and kept for the whole run, so the returned reference stays valid.
  static const QList<AppMode> all{AppMode::processes, AppMode::ports, AppMode::triage, AppMode::ask,
                                  AppMode::launchAgents};
  return all;
}

template <>
std::optional<AppMode> fromRaw<AppMode, QString>(const QString& raw) {
  return findByRaw(allAppModes(), raw);
}

double toRaw(RefreshInterval interval) {
  switch (interval) {
    case RefreshInterval::paused: return 0;
    case RefreshInterval::one: return 1;
    case RefreshInterval::two: return 2;
    case RefreshInterval::five: return 5;
  }
  return 2;
}

QString label(RefreshInterval interval) {
  if (interval == RefreshInterval::paused) return QStringLiteral("Paused");
  // The raw values are whole numbers, so the cast loses nothing: 5.0 becomes "5s".
  return QString::number(static_cast<int>(toRaw(interval))) + QLatin1Char('s');
}

const QList<RefreshInterval>& allRefreshIntervals() {
  static const QList<RefreshInterval> all{RefreshInterval::paused, RefreshInterval::one, RefreshInterval::two,
                                          RefreshInterval::five};
  return all;
}

template <>
std::optional<RefreshInterval> fromRaw<RefreshInterval, double>(const double& raw) {
  // Comparing doubles with == works as these small whole numbers are exact; 2.5 matches none and
  // gives nullopt.
  return findByRaw(allRefreshIntervals(), raw);
}

QString toRaw(PortFilter filter) {
  switch (filter) {
    case PortFilter::all: return QStringLiteral("All");
    case PortFilter::listening: return QStringLiteral("Listening");
    case PortFilter::established: return QStringLiteral("Established");
    case PortFilter::localhost: return QStringLiteral("Localhost only");
  }
  return {};
}

const QList<PortFilter>& allPortFilters() {
  static const QList<PortFilter> all{PortFilter::all, PortFilter::listening, PortFilter::established,
                                     PortFilter::localhost};
  return all;
}

template <>
std::optional<PortFilter> fromRaw<PortFilter, QString>(const QString& raw) {
  return findByRaw(allPortFilters(), raw);
}

QString toRaw(StatsTab tab) {
  switch (tab) {
    case StatsTab::cpu: return QStringLiteral("CPU");
    case StatsTab::memory: return QStringLiteral("Memory");
    case StatsTab::disk: return QStringLiteral("Disk");
  }
  return {};
}

const QList<StatsTab>& allStatsTabs() {
  static const QList<StatsTab> all{StatsTab::cpu, StatsTab::memory, StatsTab::disk};
  return all;
}

template <>
std::optional<StatsTab> fromRaw<StatsTab, QString>(const QString& raw) {
  return findByRaw(allStatsTabs(), raw);
}
