/*
 * Converts severities to and from their integer raw values and lists them in a fixed order.
 */
#include "models/Severity.h"

int toRaw(Severity severity) { return static_cast<int>(severity); }

template <>
std::optional<Severity> fromRaw<Severity, int>(const int& raw) {
  switch (raw) {
    case 0: return Severity::critical;
    case 1: return Severity::medium;
    case 2: return Severity::low;
  }
  // A number outside 0 to 2 gives none.
  return std::nullopt;
}

const QList<Severity>& allSeverities() {
  static const QList<Severity> all{Severity::critical, Severity::medium, Severity::low};
  return all;
}
