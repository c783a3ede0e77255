/*
 * Pins down the exact text that the formatting functions give for durations, ages, rates, counts
 * and byte sizes. Most checks are tables of input and expected text, chosen at the borders between
 * units. Negative, NaN, infinite and huge values are included because they must still give a
 * readable text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "services/Format.h"

namespace {

TEST(FormatTest, Duration) {
  struct Case {
    double seconds;
    const char* text;
  };
  // Fractions are cut, so 59.9 stays below a minute, and 18420 is 5 * 3600 + 7 * 60. The value
  // 1e300 is held at the largest qint64: 9223372036854775807 / 86400 gives 106751991167300 days
  // and 15 hours.
  const Case cases[] = {
      {59.9, "59s"},       {60, "1m 00s"},     {245, "4m 05s"},    {3600, "1h 00m"},      {18420, "5h 07m"},
      {86399, "23h 59m"},  {86400, "1d 0h"},   {183600, "2d 3h"},  {-5, "0s"},            {0.5, "0s"},
      {NAN, "0s"},         {INFINITY, "0s"},       {1e300, "106751991167300d 15h"},
  };
  for (const auto& c : cases) EXPECT_EQ(Format::duration(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
}

TEST(FormatTest, Relative) {
  const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
  struct Case {
    qint64 ago;
    const char* text;
  };
  // Only the largest unit is shown, so 90000 seconds, a day and an hour, read as one day. A
  // negative age is a time in the future.
  const Case cases[] = {{59, "just now"},  {60, "1m ago"},   {3599, "59m ago"}, {3600, "1h ago"},
                        {86399, "23h ago"}, {90000, "1d ago"}, {-100, "just now"}};
  for (const auto& c : cases) EXPECT_EQ(Format::relative(now.addSecs(-c.ago), now), QString::fromLatin1(c.text));
}

TEST(FormatTest, RateRoundsHalvesAwayFromZeroAndGroups) {
  EXPECT_EQ(Format::rate(2.5), QStringLiteral("3"));
  EXPECT_EQ(Format::rate(-2.5), QStringLiteral("-3"));
  EXPECT_EQ(Format::rate(1234.4), QStringLiteral("1,234"));
  EXPECT_EQ(Format::rate(0.49), QStringLiteral("0"));
  EXPECT_EQ(Format::rate(NAN), QStringLiteral("0"));
  EXPECT_FALSE(Format::rate(1e300).isEmpty());
}

TEST(FormatTest, CountGroups) {
  EXPECT_EQ(Format::count(0), QStringLiteral("0"));
  EXPECT_EQ(Format::count(1234567), QStringLiteral("1,234,567"));
}

TEST(FormatTest, Bytes) {
  struct Case {
    quint64 bytes;
    const char* text;
  };
  // KiB are rounded to whole numbers, so 1536 bytes (1.5 KiB) give 2, while larger units keep one
  // decimal unless it is zero.
  const Case cases[] = {
      {0, "0 bytes"},
      {1, "1 byte"},
      {512, "512 bytes"},
      {1023, "1,023 bytes"},
      {1024, "1 KiB"},
      {512 * 1024, "512 KiB"},
      {1536, "2 KiB"},
      {1048575, "1 MiB"},  // 1023.999 KiB rounds up into the next unit
      {1024ull * 1024 * 3 / 2, "1.5 MiB"},
      {1288490189ull, "1.2 GiB"},
      {16ull << 30, "16 GiB"},
      {std::numeric_limits<quint64>::max(), "8 EiB"},
  };
  for (const auto& c : cases) EXPECT_EQ(Format::bytes(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
  // Sizes are capped at the largest qint64; otherwise 2^64 - 1 would read as 16 EiB.
  EXPECT_EQ(Format::bytes(std::numeric_limits<quint64>::max()),
            Format::bytes(static_cast<quint64>(std::numeric_limits<qint64>::max())));
}

TEST(FormatTest, BytesPerSecond) {
  EXPECT_EQ(Format::bytesPerSecond(-10), QStringLiteral("0 bytes/s"));
  // 2048.9 / 1024 is just over 2 and rounds to 2 KiB.
  EXPECT_EQ(Format::bytesPerSecond(2048.9), QStringLiteral("2 KiB/s"));
  EXPECT_EQ(Format::bytesPerSecond(NAN), QStringLiteral("0 bytes/s"));
  EXPECT_EQ(Format::bytesPerSecond(1e30), QStringLiteral("8 EiB/s"));
}

}  // namespace
