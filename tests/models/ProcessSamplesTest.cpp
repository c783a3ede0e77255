/*
 * Checks the per-process cpu and memory history behind a graph of fixed width.
 * ProcessSampleHistory records into rings keyed by pid, drops pids that are no longer kept, and
 * restarts a ring when the start time changes; the padding functions then bring the values to the
 * width asked for.
 */
#include <gtest/gtest.h>

#include "models/ProcessSamples.h"

namespace {

TEST(SampleBufferTest, RingKeepsNewestValues) {
  ProcessSampleHistory history;
  // The ring holds 40 values, so 45 records push out 1 to 5 and leave 6 first.
  for (int i = 1; i <= 45; ++i) history.record(7, QDateTime(), i, i * 10);
  const auto& s = history.samples.value(7);
  ASSERT_EQ(s.cpu.size(), 40);
  EXPECT_EQ(s.cpu.first(), 6);
  EXPECT_EQ(s.cpu.last(), 45);
  EXPECT_EQ(s.rss.first(), 60);
}

TEST(SampleBufferTest, Padded) {
  // Zeros are added in front and surplus values are cut from the front, which keeps the newest at
  // the end.
  EXPECT_EQ(SampleBuffer::padded({1, 2}, 4), (QList<double>{0, 0, 1, 2}));
  EXPECT_EQ(SampleBuffer::padded({1, 2, 3, 4, 5}, 3), (QList<double>{3, 4, 5}));
  EXPECT_EQ(SampleBuffer::padded({}, 2), (QList<double>{0, 0}));
  EXPECT_TRUE(SampleBuffer::padded({1}, 0).isEmpty());
}

TEST(SampleBufferTest, PaddedRSSScalesToPeak) {
  ProcessSamples s;
  EXPECT_EQ(s.paddedRSS(), QList<double>(40, 0.0));
  // A peak of 0 must give zeros, not a division by zero.
  s.rss = {0, 0};
  EXPECT_EQ(s.paddedRSS(), QList<double>(40, 0.0));
  s.rss = {100, 200};
  QList<double> expected(38, 0.0);
  expected << 0.5 << 1.0;
  EXPECT_EQ(s.paddedRSS(), expected);
}

TEST(SampleBufferTest, PruneRemovesPidsNotKept) {
  ProcessSampleHistory history;
  history.record(1, QDateTime(), 0, 0);
  history.record(2, QDateTime(), 0, 0);
  history.prune({2});
  EXPECT_FALSE(history.samples.contains(1));
  EXPECT_TRUE(history.samples.contains(2));
  history.prune({});
  EXPECT_TRUE(history.samples.isEmpty());
}

TEST(SampleBufferTest, APidTakenByAnotherProcessStartsItsRingsOver) {
  const QDateTime first = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
  const QDateTime second = first.addSecs(30);
  ProcessSampleHistory history;
  for (int i = 0; i < 5; ++i) history.record(7, first, 0.5, 1000);
  history.record(7, second, 0.1, 10);
  EXPECT_EQ(history.samples[7].cpu, QList<double>{0.1});
  EXPECT_EQ(history.samples[7].rss, QList<double>{10});
  EXPECT_EQ(history.samples[7].startTime, second);
  history.record(7, second, 0.2, 20);
  EXPECT_EQ(history.samples[7].cpu.size(), 2);
}

}  // namespace
