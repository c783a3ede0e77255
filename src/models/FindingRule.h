#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "models/RawValue.h"
#include "models/Severity.h"

// The ten triage rules, in declaration order. The raw value is the case name.
enum class FindingRule {
  unsignedExposed,
  signatureUnverified,
  binaryReplacedWhileRunning,
  debugPortExposed,
  rootInbound,
  newLaunchJob,
  volatileLocation,
  adhocSigned,
  noHardenedRuntime,
  exposedListener,
};

QString toRaw(FindingRule rule);
template <>
std::optional<FindingRule> fromRaw<FindingRule, QString>(const QString& raw);

// All ten, in declaration order.
const QList<FindingRule>& allFindingRules();

Severity severity(FindingRule rule);
// One line, for lists, detail headers and notifications.
QString title(FindingRule rule);
// The explanation paragraph of the detail pane.
QString body(FindingRule rule);
