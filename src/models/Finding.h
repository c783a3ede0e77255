#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "models/Evidence.h"
#include "models/FindingRule.h"

// One security observation about one running program. rule, key, processName and path never
// change after creation; the rest may be rewritten by the collapse step and the store.
struct Finding {
  FindingRule rule = FindingRule::unsignedExposed;
  QString key;  // "path:" + executable path, else "name:" + process name
  QString processName;
  std::optional<QString> path;
  QList<qint32> pids;  // ascending
  QString subtitle;
  std::optional<QString> titleOverride;
  QList<Evidence> evidence;
  std::optional<QDateTime> timestamp;
  std::optional<QString> timestampLabel;
  std::optional<QDateTime> firstSeen;

  // Raw rule, "#", key: the identity in selection, mute list, history and notifications.
  QString id() const;
  // titleOverride when present, else the rule's title.
  QString title() const;
  // The rule's explanation, or the one for code that runs from memory, which no file holds.
  QString body() const;

  bool operator==(const Finding&) const = default;
};

size_t qHash(const Finding& finding, size_t seed = 0);

// The title of the unverified-code finding of a program that runs from memory only.
QString memoryOnlyTitle();
