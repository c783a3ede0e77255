/*
 * Checks how a request to the on-device model is shortened. A token count becomes a budget in
 * characters, a snapshot is cut to a limit row by row, and a composed request holds its question,
 * turns and snapshot to shares of that budget. The expected texts are spelled out here, so new
 * wording in LocalPrompt has to be matched in kNote, kHardCut and the row-cut lines of the cases.
 */
#include <gtest/gtest.h>

#include "models/ChatMessage.h"
#include "models/Graphemes.h"
#include "services/AskCommand.h"
#include "services/LocalPrompt.h"

namespace {

const QString kNote = QStringLiteral(
    "NOTE: This request was shortened to fit the on-device model. Rows marked as cut, and older turns of the "
    "conversation, are not included. If the answer could be in what was cut, say so.");
// 51 code units with the newline. The hard-cut cases below hold back 60 characters for it.
const QString kHardCut = QStringLiteral("\n(snapshot cut off here to fit the on-device model)");

QString row(char tag, int length) { return QString(length, QLatin1Char(tag)); }

ChatMessage turn(ChatMessage::Role role, const QString& text) {
  ChatMessage message;
  message.role = role;
  message.text = text;
  return message;
}

TEST(LocalPromptTest, Budget) {
  struct Case {
    int tokens;
    int budget;
  };
  // The expected values fit (tokens - 1250) * 2.5, rounded down and never below 1000. So 1651
  // gives 401 * 2.5 = 1002.5, hence 1002, while 1650 lands on 1000 exactly and smaller or negative
  // counts stay at that floor.
  const Case cases[] = {{4096, 7115}, {1500, 1000}, {2673, 3557}, {1650, 1000}, {1651, 1002}, {0, 1000}, {-50, 1000}};
  for (const Case& c : cases) EXPECT_EQ(LocalPrompt::budget(c.tokens), c.budget) << c.tokens;
}

TEST(LocalPromptTest, FitCutsRowsFromTheLargestBlockBottomUp) {
  const QString a1 = row('a', 100), a2 = row('A', 100), b1 = row('b', 100), b2 = row('B', 100);
  const QString twoBlocks = QStringLiteral("T1\nh\n") + a1 + QLatin1Char('\n') + a2 + QStringLiteral("\n\nT2\nh\n") +
                            b1 + QLatin1Char('\n') + b2;
  const QString r = row('r', 100);
  struct Case {
    const char* name;
    QString text;
    qsizetype limit;
    QString expected;
    bool cut;
  };
  // The two blocks take 414 characters against a limit of 400. Dropping one row with its newline
  // frees 101 and the cut line with its newline adds 45, so 358 fits and the second block stays
  // whole. The first two lines of a block are not rows: the 200 h's survive row cutting, and only
  // the hard cut to 150 - 60 = 90 characters shortens them.
  const Case cases[] = {
      {"exactly the limit", QStringLiteral("abc\n\ndef"), 8, QStringLiteral("abc\n\ndef"), false},
      {"one row of three lines", QStringLiteral("TITLE\nHEADER\n") + r, 100,
       QStringLiteral("TITLE\nHEADER\n(1 more rows cut to fit the on-device model)"), true},
      {"equal blocks: the first loses its last row", twoBlocks, 400,
       QStringLiteral("T1\nh\n") + a1 + QStringLiteral("\n(1 more rows cut to fit the on-device model)\n\nT2\nh\n") +
           b1 + QLatin1Char('\n') + b2,
       true},
      {"note lines stay below the rows", QStringLiteral("T\nh\n") + r + QLatin1Char('\n') + row('s', 100) +
                                             QStringLiteral("\n(only listening ports)"),
       200,
       QStringLiteral("T\nh\n") + r + QStringLiteral("\n(only listening ports)\n(1 more rows cut to fit the on-device model)"),
       true},
      {"hard cut after every row is gone", QStringLiteral("TITLE\n") + row('h', 200) + QLatin1Char('\n') + r, 150,
       (QStringLiteral("TITLE\n") + row('h', 200)).left(90) + kHardCut, true},
      {"hard cut at a limit of 60", row('x', 100), 60, kHardCut, true},
      {"hard cut at a negative limit", row('x', 100), -20, kHardCut, true},
  };
  for (const Case& c : cases) {
    const LocalPrompt::Fitted fitted = LocalPrompt::fit(c.text, c.limit);
    EXPECT_EQ(fitted.text, c.expected) << c.name;
    EXPECT_EQ(fitted.cut, c.cut) << c.name;
  }
}

TEST(LocalPromptTest, FitCountsAndCutsWholeCharacters) {
  QString flags;
  for (int i = 0; i < 100; ++i) flags += QStringLiteral("\U0001F1E9\U0001F1EA");  // one flag, two code points each
  EXPECT_FALSE(LocalPrompt::fit(flags, 100).cut);
  // 70 less the 60 held back leaves 10 characters, which is 40 code units. Counting code units
  // instead would cut inside a flag.
  const LocalPrompt::Fitted fitted = LocalPrompt::fit(flags, 70);
  EXPECT_TRUE(fitted.cut);
  EXPECT_EQ(fitted.text, flags.left(40) + kHardCut);  // ten whole flags of four code units each
}

TEST(LocalPromptTest, ComposeCutsQuestionTurnsAndSnapshotToTheBudget) {
  const QString snapshot = QStringLiteral("SYSTEM\nhost");
  const QList<ChatMessage> short_{turn(ChatMessage::Role::user, QStringLiteral("hi")),
                                  turn(ChatMessage::Role::assistant, QStringLiteral("hello"))};

  // Everything fits: the plain request, nothing reported.
  LocalPrompt::Composed composed = LocalPrompt::compose(snapshot, short_, QStringLiteral("why?"), 4096);
  EXPECT_EQ(composed.text, AskCommand::compose(snapshot, short_, QStringLiteral("why?")));
  EXPECT_FALSE(composed.shortened);

  // The question is cut to a quarter of the budget without a note.
  composed = LocalPrompt::compose(snapshot, {}, row('q', 3000), 4096);
  // 4096 tokens give a budget of 7115, and a quarter of that, rounded down, is 1778.
  EXPECT_TRUE(composed.text.endsWith(QStringLiteral("QUESTION\n") + row('q', 1778)));
  EXPECT_FALSE(composed.shortened);

  // A newest turn longer than a fifth of the budget drops every turn, and says so.
  const QList<ChatMessage> longAnswer{turn(ChatMessage::Role::user, QStringLiteral("q")),
                                      turn(ChatMessage::Role::assistant, row('a', 1424))};
  composed = LocalPrompt::compose(snapshot, longAnswer, QStringLiteral("why?"), 4096);
  EXPECT_TRUE(composed.shortened);
  EXPECT_EQ(composed.text, kNote + QStringLiteral("\n\n") + AskCommand::compose(snapshot, {}, QStringLiteral("why?")));

  // A snapshot too big for the budget is cut to what is left of it.
  QString big = QStringLiteral("PROCESSES\nPID NAME");
  // Each row is 25 characters with its newline, so the 400 rows come to about ten times the budget
  // of 1000.
  for (int i = 0; i < 400; ++i) big += QStringLiteral("\n%1 process-number-%1").arg(1000 + i);
  composed = LocalPrompt::compose(big, short_, QStringLiteral("why?"), 1500);
  EXPECT_TRUE(composed.shortened);
  EXPECT_TRUE(composed.text.startsWith(kNote + QStringLiteral("\n\nPROCESSES\nPID NAME\n1000 ")));
  EXPECT_TRUE(composed.text.contains(QStringLiteral(" more rows cut to fit the on-device model)")));
  // The total may pass the budget a little, so the bound allows 80 characters more instead of
  // demanding 1000 exactly.
  EXPECT_LE(Graphemes::count(composed.text), 1000 + 40 * 2);  // the costs leave room for the separators
}

}  // namespace
