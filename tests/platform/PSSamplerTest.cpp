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

// A process first seen after the scan's clock was read is measured over its life up to the last
// reading: one a few milliseconds old when the scan began, read half a second later with 0.3 s of
// CPU, used 50 %, not 300 %. A single reading time earlier than the scan's changes nothing.
TEST(PSSampler, AFirstSightIsMeasuredUpToTheLastReading) {
  struct Case {
    const char* what;
    double readsEnd;
    double cpu;
  } cases[] = {
      {"read after the scan's clock", 110.5, 50.0},
      {"no reading time", 0.0, 300.0},
      {"a reading time before the scan's clock", 109.0, 300.0},
  };
  for (const Case& c : cases) {
    PSSampler::History history;
    // Started at 109.9 s (10990 ticks), 0.3 s of CPU by the time it was read.
    const auto first = history.advance({{100, 10990, 30, 0, {}}}, 110.0, kTick, c.readsEnd);
    EXPECT_NEAR(first.value(100).cpu, c.cpu, 1e-6) << c.what;
  }
}
