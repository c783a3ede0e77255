#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include "models/FindingObservation.h"
#include "models/FindingRecord.h"

// First and last sighting of each finding id, so that new findings can be told apart.
struct FindingHistory {
  // A last-seen date is refreshed only when older than this, so an unchanged list is not saved
  // on every refresh.
  static constexpr qint64 lastSeenRefreshSeconds = 3600;
  // A record that is not current is dropped when its last sighting is older than this.
  static constexpr qint64 retentionSeconds = 2592000;  // 30 days

  QHash<QString, FindingRecord> records;  // by finding id

  // Records the ids of the current findings (duplicates allowed) at `now`.
  FindingObservation observe(const QList<QString>& ids, const QDateTime& now);

  bool operator==(const FindingHistory&) const = default;
};
