#include <gtest/gtest.h>

#include "platform/PSSampler.h"

// Clock ticks of 10 ms, as on most Linux systems.
constexpr double kTick = 0.01;

TEST(PSSampler, FirstSampleIsTheLifetimeAverageThenTheRecentShare) {
  PSSampler::History history;
  // Both started at 10 s after boot; at 110 s the busy one has used 50 s, the idle one 1 s.
  const QList<PSSampler::Reading> first{{100, 1000, 5000, 4096, QStringLiteral("busy")},
                                        {200, 1000, 100, 8192, QStringLiteral("idle")}};
  const auto lifetime = history.advance(first, 110.0, kTick);
  EXPECT_DOUBLE_EQ(lifetime.value(100).cpu, 50.0);
  EXPECT_DOUBLE_EQ(lifetime.value(200).cpu, 1.0);
  EXPECT_EQ(lifetime.value(100).rssBytes, 4096u);
  EXPECT_EQ(lifetime.value(100).command, QStringLiteral("busy"));

  // Two seconds later: the busy one used 2 s, the idle one nothing, a two-thread one 4 s,
  // pid 200 was reused by a new process (other start time), pid 300 is new.
  const QList<PSSampler::Reading> second{{100, 1000, 5200, 4096, QStringLiteral("busy")},
                                         {200, 11000, 50, 0, QString()},
                                         {300, 11100, 10, 0, QString()}};
  const auto recent = history.advance(second, 112.0, kTick);
  EXPECT_NEAR(recent.value(100).cpu, 100.0, 1e-9);
  EXPECT_NEAR(recent.value(200).cpu, 0.5 / 2.0 * 100.0, 1e-9);  // lifetime of the new process
  EXPECT_NEAR(recent.value(300).cpu, 0.1 / 1.0 * 100.0, 1e-9);

  const QList<PSSampler::Reading> third{{100, 1000, 5200, 4096, {}}, {300, 11100, 410, 0, {}}};
  const auto later = history.advance(third, 114.0, kTick);
  EXPECT_NEAR(later.value(100).cpu, 0.0, 1e-9);   // idle now
  EXPECT_NEAR(later.value(300).cpu, 200.0, 1e-9);  // two cores busy
  EXPECT_FALSE(later.contains(200));

  // A counter that went backwards is no load, not a negative or huge one.
  const auto backwards = history.advance({{100, 1000, 5100, 4096, {}}}, 116.0, kTick);
  EXPECT_EQ(backwards.value(100).cpu, 0.0);
}
