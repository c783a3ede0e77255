/*
 * Drives a FindingHistory through observations at chosen times and checks which ids count as new,
 * when the stored dates move and when a record is dropped. All times are offsets from one fixed
 * UTC instant, so neither the clock nor a time zone affects the results. Each call to observe
 * builds on the records left by the earlier ones, so the order of calls within a test matters.
 */
#include <gtest/gtest.h>

#include "models/FindingHistory.h"

namespace {

const QDateTime t0 = QDateTime(QDate(2026, 3, 1), QTime(9, 15), Qt::UTC);
const QString A = QStringLiteral("adhocSigned#path:/usr/bin/a");
const QString B = QStringLiteral("exposedListener#name:b");

TEST(FindingHistoryTest, TimelineOfTwoFindings) {
  FindingHistory history;
  auto seen = history.observe({A, B}, t0);
  EXPECT_EQ(seen.newIDs, (QSet<QString>{A, B}));
  EXPECT_TRUE(seen.changed);
  EXPECT_EQ(history.records.value(A), (FindingRecord{t0, t0}));

  // Ten minutes is too soon to refresh, so lastSeen stays at t0 and no change is reported.
  seen = history.observe({A, B}, t0.addSecs(10 * 60));
  EXPECT_TRUE(seen.newIDs.isEmpty());
  EXPECT_FALSE(seen.changed);
  EXPECT_EQ(history.records.value(B).lastSeen, t0);

  const QDateTime later = t0.addSecs(61 * 60);
  seen = history.observe({B, A}, later);
  EXPECT_TRUE(seen.newIDs.isEmpty());
  EXPECT_TRUE(seen.changed);
  EXPECT_EQ(history.records.value(A), (FindingRecord{t0, later}));
  EXPECT_EQ(history.records.value(B), (FindingRecord{t0, later}));

  // Exactly an hour after the last refresh is not more than an hour.
  EXPECT_FALSE(history.observe({A, B}, later.addSecs(3600)).changed);
}

TEST(FindingHistoryTest, DuplicatesCountOnce) {
  FindingHistory history;
  const auto seen = history.observe({A, A, B, A}, t0);
  EXPECT_EQ(seen.newIDs.size(), 2);
  EXPECT_EQ(history.records.size(), 2);
}

TEST(FindingHistoryTest, UnseenRecordsExpireAfterThirtyDays) {
  struct Case {
    const char* what;
    qint64 unseenSeconds;
    bool kept;
  };
  const Case cases[] = {
      {"29 days", 29 * 86400, true},
      {"exactly 30 days", 30 * 86400, true},
      {"30 days and one second", 30 * 86400 + 1, false},
  };
  for (const auto& c : cases) {
    FindingHistory history;
    history.observe({A, B}, t0);
    const QDateTime now = t0.addSecs(c.unseenSeconds);
    const auto seen = history.observe({B}, now);
    EXPECT_EQ(history.records.contains(A), c.kept) << c.what;
    EXPECT_TRUE(seen.changed) << c.what;  // B's last-seen date moved in every case
    EXPECT_EQ(history.records.value(B).firstSeen, t0) << c.what;
  }

  // Dropping alone reports a change; a current record never expires.
  FindingHistory history;
  history.observe({A, B}, t0);
  // Only B is refreshed on day 20. At the next call A has been unseen for 30 days and an hour and
  // is dropped, while B's gap is just over 10 days.
  history.observe({B}, t0.addSecs(86400 * 20));
  const auto seen = history.observe({B}, t0.addSecs(86400 * 30 + 3600));
  EXPECT_FALSE(history.records.contains(A));
  EXPECT_TRUE(seen.changed);

  // A finding that returns after expiry starts over as new.
  const QDateTime back = t0.addSecs(86400 * 31);
  // B still has its record, so A is the only new id.
  EXPECT_EQ(history.observe({A, B}, back).newIDs, QSet<QString>{A});
  EXPECT_EQ(history.records.value(A).firstSeen, back);
}

}  // namespace
