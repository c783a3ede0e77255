/*
 * Checks how text from outside is made fit for one line. Controls become visible marks, the result
 * is wrapped in an isolate pair, and shortening happens inside that pair. The last test bounds the
 * work itself, so that a huge name is cut before it is laid out.
 */
#include <gtest/gtest.h>

#include "models/Graphemes.h"
#include "views/kit/PlainText.h"

namespace {

// U+2068 opens an isolate whose direction comes from its own first strong letter, and U+2069
// closes it, so the text cannot reorder its neighbours.
const QString kIsolateStart = QStringLiteral("\u2068");
const QString kIsolateEnd = QStringLiteral("\u2069");

// Controls that reorder or hide text are shown as marks; the rest is kept and isolated.
TEST(PlainTextTest, IsolatedTextShowsInvisibleControls) {
  struct Case {
    QString input;
    QString inner;
  } const cases[] = {
      {QStringLiteral("evil.sh"), QStringLiteral("evil.sh")},
      {QStringLiteral("\u202Ehs.live"), QStringLiteral("\u2039U+202E\u203Ahs.live")},
      {QStringLiteral("a\u2066b\u2069c"), QStringLiteral("a\u2039U+2066\u203Ab\u2039U+2069\u203Ac")},
      {QStringLiteral("zero\u200Bwidth\uFEFF"), QStringLiteral("zero\u2039U+200B\u203Awidth\u2039U+FEFF\u203A")},
      {QStringLiteral("line\nbreak\t\x1b[31m"), QStringLiteral("line\u2039U+000A\u203Abreak\u2039U+0009\u203A\u2039U+001B\u203A[31m")},
      {QStringLiteral("nul") + QChar(0), QStringLiteral("nul\u2039U+0000\u203A")},
      {QStringLiteral("\u05e9\u05dc\u05d5\u05dd \u00e9"), QStringLiteral("\u05e9\u05dc\u05d5\u05dd \u00e9")},  // letters stay
      {QString::fromUcs4(U"tag\U000E0041"), QStringLiteral("tag\u2039U+E0041\u203A")},
  };
  for (const Case& c : cases) EXPECT_EQ(isolatedText(c.input), kIsolateStart + c.inner + kIsolateEnd) << c.input.toStdString();
}

TEST(PlainTextTest, EachPartOfASubtitleIsIsolated) {
  // The separator stays outside the pairs, so a control in the first part cannot move the PID in
  // the second.
  EXPECT_EQ(isolatedParts(QStringLiteral("\u202Eevil \u00B7 PID 17865"), QStringLiteral(" \u00B7 ")),
            kIsolateStart + QStringLiteral("\u2039U+202E\u203Aevil") + kIsolateEnd + QStringLiteral(" \u00B7 ") + kIsolateStart +
                QStringLiteral("PID 17865") + kIsolateEnd);
}

// Shortening keeps the isolation whole: the closing mark is never the part cut off.
TEST(PlainTextTest, ElidedIsolatedTextKeepsItsMarks) {
  const QFontMetricsF metrics{QFont()};
  const QString name = QStringLiteral("\u202Ea_long_process_name_that_does_not_fit");
  EXPECT_EQ(elidedIsolatedText(name, metrics, Qt::ElideRight, 100000), isolatedText(name));
  // ElideNone ignores the width: even 10 leaves the text whole.
  EXPECT_EQ(elidedIsolatedText(name, metrics, Qt::ElideNone, 10), isolatedText(name));
  for (const Qt::TextElideMode mode : {Qt::ElideRight, Qt::ElideMiddle, Qt::ElideLeft}) {
    // Half of the full width forces a cut in each mode, whatever the default font is.
    const QString shown = elidedIsolatedText(name, metrics, mode, metrics.horizontalAdvance(isolatedText(name)) / 2);
    EXPECT_TRUE(shown.startsWith(kIsolateStart));
    EXPECT_TRUE(shown.endsWith(kIsolateEnd));
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    EXPECT_FALSE(shown.contains(QChar(0x202E)));
  }
}

TEST(PlainTextTest, ALineIsNeverShapedPastWhatItCanShow) {
  // One letter with 1.5 million combining accents counts as a single character to a reader, so a
  // limit on characters alone would not shorten it.
  const QString heavy = QStringLiteral("a") + QString(1'500'000, QChar(0x0301));
  // The characters that fit in 300 at the smallest advance, plus two spare, times the code points
  // allowed for each, plus one for the ellipsis.
  const qsizetype most = (qsizetype(300 / kMinAdvance) + 2) * Graphemes::kCodePointsPerCharacter + 1;
  struct Case {
    Qt::TextElideMode mode;
    bool head;  // keeps the text's first character
  };
  for (const Case& c : {Case{Qt::ElideRight, true}, Case{Qt::ElideMiddle, true}, Case{Qt::ElideLeft, false}}) {
    const QString share = lineShare(heavy, 300, c.mode);
    EXPECT_LE(share.size(), most) << int(c.mode);
    EXPECT_TRUE(share.contains(QChar(0x2026))) << int(c.mode);
    EXPECT_EQ(share.startsWith(QLatin1Char('a')), c.head) << int(c.mode);
  }
  // What fits is left as it is.
  EXPECT_EQ(lineShare(QStringLiteral("sshd"), 300), QStringLiteral("sshd"));
  const QFontMetricsF metrics{QFont()};
  // The two extra places are the isolate marks.
  EXPECT_LE(elidedIsolatedText(heavy, metrics, Qt::ElideRight, 300).size(), most + 2);
}

}  // namespace
