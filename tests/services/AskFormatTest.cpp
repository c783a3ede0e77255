/*
 * Checks the short texts for ages and clock times, and how inline Markdown is split into styled
 * runs.
 */
#include <gtest/gtest.h>

#include "services/AskFormat.h"

namespace {

TEST(AskFormatTest, Ago) {
  const QDateTime now = QDateTime::fromString(QStringLiteral("2025-03-14T12:00:00Z"), Qt::ISODate);
  struct Case {
    qint64 msBefore;
    const char* expected;
  };
  // Ages are cut off, not rounded: 59900 ms is 59s. Hours are the largest unit, so two days read
  // 48h, and a moment in the future counts as 0s.
  const Case cases[] = {
      {900, "0s ago"},          {59900, "59s ago"},       {60000, "1m ago"},   {3599000, "59m ago"},
      {3600000, "1h ago"},      {2 * 86400000LL, "48h ago"}, {-5000, "0s ago"}, {0, "0s ago"},
  };
  for (const Case& c : cases) EXPECT_EQ(AskFormat::ago(now.addMSecs(-c.msBefore), now), QString::fromLatin1(c.expected));
  EXPECT_EQ(AskFormat::ago(QDateTime(), now), QStringLiteral("0s ago"));
}

TEST(AskFormatTest, ClockAndInline) {
  const QDateTime moment = QDateTime::fromString(QStringLiteral("2025-03-14T14:03:27Z"), Qt::ISODate);
  EXPECT_EQ(AskFormat::clock(moment), QStringLiteral("14:03:27"));  // tests run in UTC
  // The text with a NUL character comes back as one plain run, its asterisks and the NUL kept.
  const InlineText bad = AskFormat::inlineMarkdown(QStringLiteral("**a") + QChar(0));
  ASSERT_EQ(bad.runs.size(), 1);
  EXPECT_EQ(bad.runs.first().text, QStringLiteral("**a") + QChar(0));
  EXPECT_FALSE(bad.runs.first().strong);
  EXPECT_TRUE(AskFormat::inlineMarkdown(QStringLiteral("**b**")).runs.first().strong);
}

}  // namespace
