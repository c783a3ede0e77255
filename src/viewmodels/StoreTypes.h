#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

#include "models/LaunchItem.h"
#include "services/LaunchUnitFacts.h"
#include "models/RawValue.h"

enum class AppMode { processes, ports, triage, ask, launchAgents };
QString toRaw(AppMode mode);
QString title(AppMode mode);
const QList<AppMode>& allAppModes();
template <>
std::optional<AppMode> fromRaw<AppMode, QString>(const QString& raw);

enum class RefreshInterval { paused, one, two, five };
double toRaw(RefreshInterval interval);
QString label(RefreshInterval interval);
const QList<RefreshInterval>& allRefreshIntervals();
template <>
std::optional<RefreshInterval> fromRaw<RefreshInterval, double>(const double& raw);

enum class PortFilter { all, listening, established, localhost };
QString toRaw(PortFilter filter);
const QList<PortFilter>& allPortFilters();
template <>
std::optional<PortFilter> fromRaw<PortFilter, QString>(const QString& raw);

enum class StatsTab { cpu, memory, disk };
QString toRaw(StatsTab tab);
const QList<StatsTab>& allStatsTabs();
template <>
std::optional<StatsTab> fromRaw<StatsTab, QString>(const QString& raw);

struct KillRequest {
  QUuid id;
  qint32 pid = 0;
  QString name;
  bool force = false;
  // When the process started, so a confirmation later signals only that process and
  // never a newcomer that reused its pid.
  QDateTime startTime;

  bool operator==(const KillRequest&) const = default;
};

struct LaunchActionRequest {
  QUuid id;
  LaunchItem item;
  LaunchItemAction action = LaunchItemAction::load;
  // What the manager said of the unit and its triggers when it was asked for, for the confirmation.
  LaunchUnitFacts facts;

  LaunchActionRequest() = default;
  // Without the manager's answer the facts are the item's own.
  LaunchActionRequest(QUuid id, LaunchItem item, LaunchItemAction action)
      : id(id), item(std::move(item)), action(action), facts(LaunchUnitFacts::fromItem(this->item)) {}
  LaunchActionRequest(QUuid id, LaunchItem item, LaunchItemAction action, LaunchUnitFacts facts)
      : id(id), item(std::move(item)), action(action), facts(std::move(facts)) {}

  bool operator==(const LaunchActionRequest&) const = default;
};
