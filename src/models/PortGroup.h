#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "models/PortEntry.h"
#include "models/ProcessEntry.h"

// A folded set of port rows; the store builds these.
struct PortGroup {
  QString key;
  QString title;
  QList<PortEntry> members;
  std::optional<ProcessEntry> representative;
  int connections = 0;

  QString id() const { return key; }

  bool operator==(const PortGroup&) const = default;
};
