#pragma once

#include <QString>
#include <optional>

#include "models/Finding.h"
#include "models/LaunchItem.h"
#include "models/PortEntry.h"
#include "models/ProcessEntry.h"

// What Explain is asked about: a component's name, path and signing facts, never the snapshot.
struct ExplainSubject {
  struct Kind {
    enum class Type { port, finding, launchItem, process };
    Type type = Type::process;
    quint16 number = 0;  // port
    QString proto;       // port
    QString rule;        // finding
    bool isDaemon = false;  // launch item
    bool operator==(const Kind&) const = default;
  };

  Kind kind;
  QString name;
  std::optional<QString> path;  // the home folder as "~"
  std::optional<QString> signatureKind;
  std::optional<QString> teamID;
  std::optional<QString> identifier;

  // Name, path and identifiers are cleaned of control and break characters as they are taken, so
  // an odd process name cannot add lines to the request.
  static ExplainSubject process(const ProcessEntry& entry, const QString& home);
  static ExplainSubject port(const PortEntry& port, const std::optional<ProcessEntry>& owner, const QString& home);
  static ExplainSubject finding(const Finding& finding, const std::optional<ProcessEntry>& owner,
                                const QString& home);
  static ExplainSubject launchItem(const LaunchItem& item, const QString& home);

  QString kindKey() const;
  // Tells the card that the subject on screen changed.
  QString cacheKey() const;

  bool operator==(const ExplainSubject&) const = default;
};
