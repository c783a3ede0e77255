#pragma once

#include <QDateTime>

// When one finding id was first and last seen.
struct FindingRecord {
  QDateTime firstSeen;
  QDateTime lastSeen;

  bool operator==(const FindingRecord&) const = default;
};

size_t qHash(const FindingRecord& record, size_t seed = 0);
