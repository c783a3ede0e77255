#pragma once

#include <QSet>
#include <QString>

// The result of one history update.
struct FindingObservation {
  QSet<QString> newIDs;  // ids that had no record before the update
  bool changed = false;  // the records were modified in any way

  bool operator==(const FindingObservation&) const = default;
};
