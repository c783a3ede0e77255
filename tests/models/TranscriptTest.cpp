/*
 * Checks how a chat history is cut down to what may be sent and how it is written out as text. The
 * trimming cases build histories with turn(), pass them to Transcript::trimmed and compare a
 * digest made by texts(). Trimming walks back from the newest turn, and the rows fix where that
 * walk stops.
 */
#include <gtest/gtest.h>

#include "models/Transcript.h"

namespace {

using Role = ChatMessage::Role;

ChatMessage turn(Role role, const QString& text) {
  return ChatMessage{QUuid::createUuid(), role, text, ChatDate{0}, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
}

// Twelve code units per turn tell the cases apart and keep a failed comparison readable when a
// turn holds 9000 characters.
QString texts(const QList<ChatMessage>& messages) {
  QStringList out;
  for (const ChatMessage& m : messages) out.append(m.text.left(12));
  return out.join(QLatin1Char('|'));
}

// With a budget of 8000, c and b take 6000 and a would make 9000, so the walk ends after two
// turns. The turn limit counts failures too: of 1, 2, f, 3 the last three places are 2, f, 3,
// which sends 2 and 3.
TEST(TranscriptTest, TrimmedKeepsTheNewestTurnsThatFit) {
  const QString a3000(3000, QLatin1Char('a')), b3000(3000, QLatin1Char('b')), c3000(3000, QLatin1Char('c'));
  const QString big(9000, QLatin1Char('x'));
  // A flag is one character however many code units it takes.
  const QString flags = QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA").repeated(5);
  struct Case {
    const char* name;
    QList<ChatMessage> messages;
    int turns;
    int budget;
    QString expected;
  };
  // In the grapheme row each turn is five flags, 20 code units but 5 characters, so two turns use
  // up the budget of 10 exactly.
  const Case cases[] = {
      {"empty", {}, 6, 8000, QString()},
      {"an oversized newest turn is still sent, alone",
       {turn(Role::user, QStringLiteral("q")), turn(Role::assistant, big)}, 6, 8000, big.left(12)},
      {"the first turn that does not fit ends the walk",
       {turn(Role::user, a3000), turn(Role::assistant, b3000), turn(Role::user, c3000)}, 6, 8000,
       b3000.left(12) + QLatin1Char('|') + c3000.left(12)},
      {"an older shorter turn is not considered after a miss",
       {turn(Role::user, QStringLiteral("tiny")), turn(Role::user, a3000), turn(Role::assistant, b3000),
        turn(Role::user, c3000)},
       6, 8000, b3000.left(12) + QLatin1Char('|') + c3000.left(12)},
      {"failures take a place among the turns but are never sent",
       {turn(Role::user, QStringLiteral("1")), turn(Role::user, QStringLiteral("2")), turn(Role::failure, QStringLiteral("f")),
        turn(Role::user, QStringLiteral("3"))},
       3, 8000, QStringLiteral("2|3")},
      {"a failure as the newest turn is skipped, not counted as the kept one",
       {turn(Role::user, a3000), turn(Role::failure, big)}, 6, 10, a3000.left(12)},
      {"graphemes, not code units", {turn(Role::user, flags), turn(Role::user, flags)}, 6, 10,
       flags.left(12) + QLatin1Char('|') + flags.left(12)},
      {"a budget exactly used up", {turn(Role::user, QStringLiteral("abcd")), turn(Role::user, QStringLiteral("ef"))}, 6, 6,
       QStringLiteral("abcd|ef")},
      {"no turns allowed", {turn(Role::user, QStringLiteral("a"))}, 0, 8000, QString()},
  };
  for (const Case& c : cases) EXPECT_EQ(texts(Transcript::trimmed(c.messages, c.turns, c.budget)), c.expected) << c.name;
}

// Unlike trimming, rendering keeps failures and labels them as the assistant's. A blank line parts
// the turns, while a line break inside a turn stays.
TEST(TranscriptTest, RenderLabelsEveryTurn) {
  EXPECT_EQ(Transcript::render({}), QString());
  EXPECT_EQ(Transcript::render({turn(Role::user, QStringLiteral("Why?\nReally")), turn(Role::assistant, QStringLiteral("Because")),
                                turn(Role::failure, QStringLiteral("gone"))}),
            QStringLiteral("User: Why?\nReally\n\nAssistant: Because\n\nAssistant: gone"));
}

}  // namespace
