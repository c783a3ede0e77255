/*
 * Checks that text is cut at whole user-visible characters, with a second limit on code points for
 * a single character that carries an enormous number of marks. The first tests call the Graphemes
 * functions directly, and the last one checks that previews, titles and stored chat summaries stay
 * within the same budget. Expected lengths are worked out from the Graphemes constants, so
 * changing a constant moves most expectations with it.
 */
#include <gtest/gtest.h>

#include "models/AskMarkup.h"
#include "models/AskSummary.h"
#include "models/ChatSummary.h"
#include "models/Graphemes.h"

namespace {

const QChar kMark(0x0301);  // combining acute accent
const QString kEllipsis = QStringLiteral("\u2026");

// One letter carrying `marks` combining marks.
QString heavy(qsizetype marks) { return QStringLiteral("a") + QString(marks, kMark); }

// QString::size() counts UTF-16 units, where an emoji takes two, so the text is converted to count
// each code point once.
qsizetype codePoints(const QString& text) { return text.toUcs4().size(); }

}  // namespace

TEST(Graphemes, CutsAtTheCharacterCountAndAtTheCodePointBudget) {
  // Zero-width joiners bind the four people into one character of 7 code points, or 11 UTF-16
  // units. The flag is two code points that form one character only as a pair.
  const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");  // 7 code points
  const QString flag = QStringLiteral("\U0001F1E9\U0001F1EA");
  struct Case {
    const char* name;
    QString text;
    qsizetype limit;
    QString left;
    bool longer;
  };
  // The budget is the limit times kCodePointsPerCharacter. The letter itself uses one code point,
  // so a heavy letter cut at limit 3 keeps three times the constant minus 1 marks. With "xy" in
  // front, three code points are already spent and the marks drop by two more. In the last row the
  // letter and its marks fill the budget exactly, which does not count as longer.
  const Case cases[] = {
      {"short", QStringLiteral("abc"), 5, QStringLiteral("abc"), false},
      {"plain", QStringLiteral("abcdef"), 4, QStringLiteral("abcd"), true},
      {"accents stay whole", QStringLiteral("e\u0301e\u0301e\u0301"), 2, QStringLiteral("e\u0301e\u0301"), true},
      {"flags stay whole", flag + flag + flag, 2, flag + flag, true},
      {"families stay whole", family.repeated(3), 2, family.repeated(2), true},
      {"a family is within the budget", family, 1, family, false},
      {"a heavy letter is cut within itself", heavy(5000), 3, heavy(3 * Graphemes::kCodePointsPerCharacter - 1), true},
      {"a heavy letter after plain ones", QStringLiteral("xy") + heavy(5000), 3,
       QStringLiteral("xy") + heavy(3 * Graphemes::kCodePointsPerCharacter - 3), true},
      {"a heavy letter just within the budget", heavy(2 * Graphemes::kCodePointsPerCharacter - 1), 2,
       heavy(2 * Graphemes::kCodePointsPerCharacter - 1), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Graphemes::left(c.text, c.limit), c.left);
    EXPECT_EQ(Graphemes::longerThan(c.text, c.limit), c.longer);
    EXPECT_EQ(Graphemes::elided(c.text, c.limit), c.longer ? c.left + kEllipsis : c.text);
    EXPECT_LE(codePoints(Graphemes::left(c.text, c.limit)), c.limit * Graphemes::kCodePointsPerCharacter);
  }
  // Only a cut within a character is marked by leftMarkingSplit.
  EXPECT_EQ(Graphemes::leftMarkingSplit(QStringLiteral("abcdef"), 4), QStringLiteral("abcd"));
  // Here the budget ends inside the letter, so an ellipsis shows that the character itself is
  // incomplete. The plain cut above falls between characters and gets none.
  EXPECT_EQ(Graphemes::leftMarkingSplit(heavy(5000), 3), heavy(3 * Graphemes::kCodePointsPerCharacter - 1) + kEllipsis);
  // From the end too.
  EXPECT_EQ(Graphemes::right(QStringLiteral("abcdef"), 2), QStringLiteral("ef"));
  EXPECT_EQ(Graphemes::right(flag + flag + flag, 2), flag + flag);
  // Counting from the end, the budget is used up within the marks, so neither the letter nor the
  // "x" is reached.
  EXPECT_EQ(codePoints(Graphemes::right(QStringLiteral("x") + heavy(5000), 3)), 3 * Graphemes::kCodePointsPerCharacter);
}

TEST(Graphemes, AViewLaysOutACharacterWithAFewOfItsMarks) {
  const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
  const QString ordinary = QStringLiteral("Ports e\u0301 ") + family + QStringLiteral(" done");
  EXPECT_EQ(Graphemes::clamped(ordinary), ordinary);
  const QString shown = Graphemes::clamped(QStringLiteral("x ") + heavy(1'500'000) + QStringLiteral(" y"));
  // Only the oversized character is shortened, to its letter and kShownUnits - 1 marks. The text
  // on both sides stays in place.
  EXPECT_EQ(shown, QStringLiteral("x ") + heavy(Graphemes::kShownUnits - 1) + kEllipsis + QStringLiteral(" y"));
}

TEST(Graphemes, PreviewsAndTitlesOfOneEnormousCharacterStaySmall) {
  const QString letter = heavy(1'500'000);
  const qsizetype budget = ChatSummary::kTextLimit * Graphemes::kCodePointsPerCharacter;
  const QString preview = AskMarkup::preview(QStringLiteral("Here: ") + letter + QStringLiteral(" and more."), 200);
  // The extra 1 leaves room for the ellipsis. Each mark is a single UTF-16 unit, so size() can be
  // compared with a budget in code points here.
  EXPECT_LE(preview.size(), 200 * Graphemes::kCodePointsPerCharacter + 1);
  EXPECT_TRUE(preview.endsWith(kEllipsis));
  EXPECT_TRUE(preview.startsWith(QStringLiteral("Here: a")));

  const QString title = AskSummary::chatTitle(letter, 40);
  EXPECT_LE(title.size(), 40 * Graphemes::kCodePointsPerCharacter + 1);
  EXPECT_TRUE(title.endsWith(kEllipsis));
  EXPECT_LE(AskSummary::title(letter, 48).size(), 48 * Graphemes::kCodePointsPerCharacter + 1);

  // A summary stored before the budget (an index of an earlier version) is cut as it is read.
  ChatSummary stored;
  stored.id = QUuid::createUuid();
  stored.title = letter;
  stored.preview = letter;
  stored.provider = QStringLiteral("Claude");
  const std::optional<ChatSummary> read = ChatSummary::fromJson(stored.toJson());
  ASSERT_TRUE(read);
  EXPECT_LE(read->title.size(), budget + 1);
  EXPECT_LE(read->preview.size(), budget + 1);
  EXPECT_TRUE(read->preview.endsWith(kEllipsis));
  // An ordinary one is kept as it is.
  stored.title = QStringLiteral("Ports");
  // These 150 accented letters take 300 code units, and the equality shows that no field was cut
  // or altered by the round trip.
  stored.preview = QStringLiteral("e\u0301").repeated(150);
  EXPECT_EQ(ChatSummary::fromJson(stored.toJson()), stored);
}
