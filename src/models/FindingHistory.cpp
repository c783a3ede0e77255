/*
 * Merges the current finding ids into the stored records and reports which are new and whether
 * anything changed.
 */
#include "models/FindingHistory.h"

#include <QSet>

FindingObservation FindingHistory::observe(const QList<QString>& ids, const QDateTime& now) {
  FindingObservation observation;
  QSet<QString> current;
  for (const auto& id : ids) {
    current.insert(id);
    auto found = records.find(id);
    if (found != records.end()) {
      // A duplicate id meets the record just written, whose age is 0, so it is neither new again
      // nor refreshed.
      if (found->lastSeen.msecsTo(now) > lastSeenRefreshSeconds * 1000) {
        found->lastSeen = now;
        observation.changed = true;
      }
    } else {
      records.insert(id, FindingRecord{now, now});
      observation.newIDs.insert(id);
      observation.changed = true;
    }
  }
  for (auto it = records.begin(); it != records.end();) {
    if (!current.contains(it.key()) && it->lastSeen.msecsTo(now) > retentionSeconds * 1000) {
      // erase() returns the next position, so only the other branch advances.
      it = records.erase(it);
      observation.changed = true;
    } else {
      ++it;
    }
  }
  return observation;
}
