/*
 * Checks how ChatHistory words times, groups, sorts, filters, refreshes, expires and exports
 * chats, using small hand-built chats and turns. The helpers below build the inputs, and `ids`
 * folds a result into a short string, so that one comparison covers both which chats came back and
 * their order. The current time and the calendar are passed into the calls that need them, so the
 * results do not depend on the machine's clock, zone or locale.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include "models/ChatId.h"
#include "services/ChatHistory.h"

namespace {

using Role = ChatMessage::Role;

// Reads the parts as UTC whatever zone the machine is in, so the day edges in the tables can be
// written as plain clock times.
ChatDate utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  return ChatDate::fromDateTime(QDateTime(QDate(year, month, day), QTime(hour, minute, second), QTimeZone::utc()));
}

// The locale is fixed because it decides how a date is written. The zone decides where a day ends:
// New York is four hours behind UTC in this March week, so 04:30 UTC on the 10th is 00:30 there
// and 03:00 UTC on the 11th is 23:00 of the same day. That gives "22h" where UTC would give
// "Yest.".
ChatCalendar calendar(const char* zone = "UTC", QLocale locale = QLocale(QLocale::English, QLocale::UnitedStates)) {
  return ChatCalendar{QTimeZone(QByteArray(zone)), locale};
}

// The id must be the full text of a UUID, since the parsed result is dereferenced without a check.
// Creation and update time are the same, and the preview stays empty, so a test that needs other
// values sets them itself.
ChatSummary chat(const char* id, ChatDate updated, bool pinned = false, const QString& title = QString()) {
  return ChatSummary{*ChatId::parse(QLatin1String(id)), title, QString(), QStringLiteral("Claude"), 0, updated, updated, pinned};
}

// Each turn gets a random id and the date 0, so only content and position in the list tell turns
// apart. A provider left out is no value at all, which is a different input from an empty string;
// the tests use both.
ChatMessage turn(Role role, const QString& text, std::optional<QString> provider = std::nullopt,
                 std::optional<double> duration = std::nullopt) {
  return ChatMessage{QUuid::createUuid(), role, text, ChatDate{0}, std::nullopt, std::nullopt, provider, duration};
}

// Keeps the first character of each id, in list order, so ids that start alike cannot be told
// apart here. The expected strings rely on the id text being in upper case.
QString ids(const QList<ChatSummary>& chats) {
  QStringList out;
  for (const ChatSummary& c : chats) out.append(ChatId::text(c.id).left(1));
  return out.join(QString());
}

// Wednesday, 11 March 2026, 10:00 UTC.
const ChatDate kNow = utc(2026, 3, 11, 10);

// Under a minute, or in the future, is "now", and this is decided before the day is looked at.
// After that, today gives minutes or hours rounded down, the day before gives "Yest.", two to six
// days back give a weekday, and older dates are written out, with the year when it differs.
TEST(ChatHistoryTest, RelativeTimeAtItsEdges) {
  struct Case {
    const char* name;
    ChatDate date;
    ChatDate now;
    const char* expected;
  };
  // The rows sit on both sides of each edge. 3599 s is 59.98 minutes and gives "59m". Midnight is
  // "10h" before kNow, but one second earlier is already "Yest.". Across midnight, 40 s still
  // gives "now", while 90 s gives "Yest." and not "1m".
  const Case cases[] = {
      {"59.9 s", kNow.addingSeconds(-59.9), kNow, "now"},
      {"60 s", kNow.addingSeconds(-60), kNow, "1m"},
      {"3599 s", kNow.addingSeconds(-3599), kNow, "59m"},
      {"3600 s", kNow.addingSeconds(-3600), kNow, "1h"},
      {"the future", kNow.addingSeconds(7200), kNow, "now"},
      {"start of today", utc(2026, 3, 11), kNow, "10h"},
      {"a second before today", utc(2026, 3, 10, 23, 59, 59), kNow, "Yest."},
      {"start of yesterday", utc(2026, 3, 10), kNow, "Yest."},
      {"before yesterday: a weekday", utc(2026, 3, 9, 23, 59, 59), kNow, "Mon"},
      {"six days before today", utc(2026, 3, 5), kNow, "Thu"},
      {"seven days: a date", utc(2026, 3, 4, 23, 59, 59), kNow, "Mar 4"},
      {"another year", utc(2025, 12, 31, 12), kNow, "Dec 31, 2025"},
      {"shortly before midnight, under a minute", utc(2026, 3, 10, 23, 59, 50), utc(2026, 3, 11, 0, 0, 30), "now"},
      {"shortly before midnight, later", utc(2026, 3, 10, 23, 59, 0), utc(2026, 3, 11, 0, 0, 30), "Yest."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChatHistory::relativeTime(c.date, c.now, calendar()), QLatin1String(c.expected)) << c.name;

  // The calendar's zone decides the day; its locale writes the date.
  EXPECT_EQ(ChatHistory::relativeTime(utc(2026, 3, 10, 4, 30), utc(2026, 3, 11, 3), calendar("America/New_York")),
            QStringLiteral("22h"));
  // Seven days back is past the weekday range, so a date is written, in the German order with the
  // day first.
  EXPECT_EQ(ChatHistory::relativeTime(utc(2026, 3, 4, 12), kNow, calendar("UTC", QLocale(QLocale::German, QLocale::Germany))),
            QString::fromUtf8("4. M\xC3\xA4rz"));
}

// A pinned chat appears under Pinned alone: A was updated today but is missing from Today. The
// 7-day group starts at midnight seven days before today, here 4 March, and one second earlier is
// Older. relativeTime already writes that same 4 March as a date, so the two limits differ by a
// day.
TEST(ChatHistoryTest, GroupsByDayWithPinnedFirstAndTiesByIdText) {
  // Chat 9 comes last here but shares its time with F. On a tie the greater id text goes first,
  // and letters compare above digits, hence "EF9".
  const QList<ChatSummary> chats{
      chat("A0000000-0000-0000-0000-000000000000", utc(2026, 3, 11, 9), true),  // pinned, updated today
      chat("B0000000-0000-0000-0000-000000000000", utc(2026, 3, 11)),
      chat("C0000000-0000-0000-0000-000000000000", utc(2026, 3, 10, 23, 59, 59)),
      chat("D0000000-0000-0000-0000-000000000000", utc(2026, 3, 10)),
      chat("E0000000-0000-0000-0000-000000000000", utc(2026, 3, 9, 23, 59, 59)),
      chat("F0000000-0000-0000-0000-000000000000", utc(2026, 3, 4)),  // exactly the week start
      chat("10000000-0000-0000-0000-000000000000", utc(2026, 3, 3, 23, 59, 59)),
      chat("90000000-0000-0000-0000-000000000000", utc(2026, 3, 4)),  // tie with F: F first
  };
  const auto groups = ChatHistory::grouped(chats, kNow, calendar());
  QStringList seen;
  // Writing each group as its name and ids lets one string check the order of the groups, their
  // members and the order within them.
  for (const auto& g : groups) seen.append(toRaw(g.group) + QLatin1Char(':') + ids(g.chats));
  EXPECT_EQ(seen.join(QLatin1Char(' ')),
            QStringLiteral("Pinned:A Today:B Yesterday:CD Previous 7 days:EF9 Older:1"));

  // Only groups with chats are listed.
  const auto some = ChatHistory::grouped({chats[6]}, kNow, calendar());
  // Has to stop the test on failure, because the next line reads the first element.
  ASSERT_EQ(some.size(), 1);
  EXPECT_EQ(some[0].group, ChatGroup::older);
  EXPECT_TRUE(ChatHistory::grouped({}, kNow, calendar()).isEmpty());
}

// Fractions of a second count, so 5.000001 goes before 5. The tie-break by id makes the order
// independent of the input: 1A is listed before 1B but comes out after it.
TEST(ChatHistoryTest, SortedNewestFirstThenGreaterIdText) {
  const QList<ChatSummary> chats{
      chat("1A000000-0000-0000-0000-000000000000", ChatDate{5}),
      chat("2B000000-0000-0000-0000-000000000000", ChatDate{7}),
      chat("1B000000-0000-0000-0000-000000000000", ChatDate{5}),
      chat("10000000-0000-0000-0000-000000000000", ChatDate{5.000001}),
  };
  // Three of the ids start with 1, so this string only shows that 2B leads. The two-character
  // version below settles the order of the rest.
  EXPECT_EQ(ids(ChatHistory::sorted(chats)), QStringLiteral("2111"));
  QStringList order;
  for (const auto& c : ChatHistory::sorted(chats)) order.append(ChatId::text(c.id).left(2));
  EXPECT_EQ(order.join(QLatin1Char(' ')), QStringLiteral("2B 10 1B 1A"));
}

// The query is split at white space, and each word must occur somewhere in the title, the preview
// or the chat's text, not all in the same one. The result keeps the input order: the dates rise
// from A to C, yet "ABC" comes back, not newest first.
TEST(ChatHistoryTest, FilterNeedsEveryWordIgnoringCaseAndAccents) {
  QList<ChatSummary> chats{
      chat("A0000000-0000-0000-0000-000000000000", ChatDate{1}, false, QStringLiteral("Café ports")),
      chat("B0000000-0000-0000-0000-000000000000", ChatDate{2}, false, QStringLiteral("Memory")),
      chat("C0000000-0000-0000-0000-000000000000", ChatDate{3}, false, QStringLiteral("sshd")),
  };
  // "élan" occurs only here, so the queries with it show that the preview is searched.
  chats[1].preview = QStringLiteral("The ÉLAN daemon");
  // Only C has a text entry. A and B have none and must still be found by title and preview.
  const QHash<QUuid, QString> texts{{chats[2].id, QStringLiteral("Who listens\non port 22? NAÏVE")}};
  struct Case {
    const char* query;
    const char* expected;
  };
  // "sshd  PORT" finds one word in C's title and the other in its text. "cafe memory" finds
  // nothing, because its words belong to two different chats. A blank query keeps all chats, and
  // "e" reaches A through the é of "Café".
  const Case cases[] = {
      {"", "ABC"},           {"   \t ", "ABC"},        {"cafe", "A"},           {"CAFÉ   PORTS", "A"},
      {"elan", "B"},         {"élan daemon", "B"},     {"naive 22", "C"},       {"sshd  PORT", "C"},
      {"cafe memory", ""},   {"listens\non", "C"},     {"xyz", ""},             {"e", "ABC"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ids(ChatHistory::filter(chats, QString::fromUtf8(c.query), texts)), QLatin1String(c.expected)) << c.query;
}

// The count is taken anew from the user turns, so 9 becomes 0 when there are none. The preview is
// the last answer, else the last failure, else the old preview. The provider is looked up
// separately, from the last answer or failure that names one, and then shortened.
TEST(ChatHistoryTest, RefreshedCountsQuestionsAndTakesTheLatestAnswerAndProvider) {
  const ChatSummary before{*ChatId::parse(QStringLiteral("A0000000-0000-0000-0000-000000000000")),
                           QStringLiteral("Title"), QStringLiteral("old preview"), QStringLiteral("Old"), 9,
                           ChatDate{1}, ChatDate{2}, true};
  struct Case {
    const char* name;
    QList<ChatMessage> messages;
    int count;
    QString preview;
    QString provider;
  };
  // In the second row the preview comes from the answer, with its line breaks folded to one space,
  // but the provider from the later failure, where "Codex CLI" becomes "Codex". In the third row
  // the user turn's "codex" does not count and the failure's provider is empty, which leaves
  // "claude". The cut at 200 characters adds no ellipsis.
  const Case cases[] = {
      {"no turns", {}, 0, QStringLiteral("old preview"), QStringLiteral("Old")},
      {"a failure after the answer gives its provider but not its text",
       {turn(Role::user, QStringLiteral("q1")), turn(Role::assistant, QStringLiteral("first\n\n  answer"), QStringLiteral("claude-opus")),
        turn(Role::user, QStringLiteral("q2")), turn(Role::failure, QStringLiteral("broke"), QStringLiteral("Codex CLI"))},
       2, QStringLiteral("first answer"), QStringLiteral("Codex")},
      {"turns without a provider are passed over",
       {turn(Role::assistant, QStringLiteral("a"), QStringLiteral("claude")), turn(Role::failure, QStringLiteral("f"), QString()),
        turn(Role::user, QStringLiteral("q"), QStringLiteral("codex"))},
       1, QStringLiteral("a"), QStringLiteral("Claude")},
      {"the preview is cut at 200 characters", {turn(Role::assistant, QString(300, QLatin1Char('z')))}, 0,
       QString(200, QLatin1Char('z')), QStringLiteral("Old")},
      {"a chat stopped before any answer shows why",
       {turn(Role::user, QStringLiteral("q1")), turn(Role::failure, QStringLiteral("Stopped."))}, 1,
       QStringLiteral("Stopped."), QStringLiteral("Old")},
      {"the last of several failures without an answer",
       {turn(Role::user, QStringLiteral("q1")), turn(Role::failure, QStringLiteral("first\n  failure")),
        turn(Role::user, QStringLiteral("q2")), turn(Role::failure, QStringLiteral("No answer was saved."))},
       2, QStringLiteral("No answer was saved."), QStringLiteral("Old")},
      {"a question still out keeps the preview", {turn(Role::user, QStringLiteral("q1"))}, 1,
       QStringLiteral("old preview"), QStringLiteral("Old")},
  };
  for (const Case& c : cases) {
    const ChatSummary after = ChatHistory::refreshed(before, c.messages, ChatDate{50});
    EXPECT_EQ(after.questionCount, c.count) << c.name;
    EXPECT_EQ(after.preview, c.preview) << c.name;
    EXPECT_EQ(after.provider, c.provider) << c.name;
    // The time handed in is used even when there are no turns; the turns' own dates, all 0 here,
    // play no part.
    EXPECT_EQ(after.updatedAt, ChatDate{50}) << c.name;
    // Id, title, creation time and pin belong to the chat and not to its turns, so a refresh must
    // carry them over.
    EXPECT_EQ(after.id, before.id);
    EXPECT_EQ(after.title, before.title);
    EXPECT_EQ(after.createdAt, before.createdAt);
    EXPECT_TRUE(after.pinned);
  }
}

// A chat expires only when it is older than the limit, not when it equals it. 30 days are 30 ×
// 86,400 = 2,592,000 s, so A stays and B, one second older, goes. C is older than both limits but
// pinned, so it stays.
TEST(ChatHistoryTest, ExpiredAtTheCutoffNeverPinned) {
  const ChatDate now{10'000'000};
  const QList<ChatSummary> chats{
      chat("A0000000-0000-0000-0000-000000000000", now.addingSeconds(-2'592'000)),
      chat("B0000000-0000-0000-0000-000000000000", now.addingSeconds(-2'592'001)),
      chat("C0000000-0000-0000-0000-000000000000", now.addingSeconds(-9'000'000), true),
      chat("D0000000-0000-0000-0000-000000000000", now.addingSeconds(-7'776'001)),
      chat("E0000000-0000-0000-0000-000000000000", now.addingSeconds(-7'776'000)),
  };
  auto text = [](const QList<QUuid>& list) {
    QString out;
    for (const QUuid& id : list) out += ChatId::text(id).left(1);
    return out;
  };
  // The ids come back in input order, not by age: D is older than E, and B is the youngest of the
  // three. E is exactly 90 days old, so it goes here but stays under the 90-day limit.
  EXPECT_EQ(text(ChatHistory::expired(chats, ChatRetention::days30, now)), QStringLiteral("BDE"));
  EXPECT_EQ(text(ChatHistory::expired(chats, ChatRetention::days90, now)), QStringLiteral("D"));
  EXPECT_EQ(text(ChatHistory::expired(chats, ChatRetention::forever, now)), QString());
}

TEST(ChatHistoryTest, ProviderNamesAndRawValues) {
  struct Case {
    const char* label;
    const char* name;
  };
  // Case is ignored and codex wins over claude when a label holds both. A label with neither is
  // returned unchanged.
  const Case cases[] = {{"CLAUDE via codex", "Codex"}, {"Claude Code 2.1", "Claude"}, {"codex", "Codex"},
                        {"ollama", "ollama"},           {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(ChatHistory::providerName(QLatin1String(c.label)), QLatin1String(c.name));

  // The raw texts are compared literally as well as read back, so renaming one, or giving two
  // values the same text, fails here.
  QStringList groups, retentions;
  for (const ChatGroup g : allChatGroups()) {
    groups.append(toRaw(g));
    EXPECT_EQ(fromRaw<ChatGroup>(toRaw(g)), g);
  }
  for (const ChatRetention r : allChatRetentions()) {
    retentions.append(toRaw(r));
    EXPECT_EQ(fromRaw<ChatRetention>(toRaw(r)), r);
  }
  EXPECT_EQ(groups.join(QLatin1Char(',')), QStringLiteral("Pinned,Today,Yesterday,Previous 7 days,Older"));
  EXPECT_EQ(retentions.join(QLatin1Char(',')), QStringLiteral("forever,days90,days30"));
  // An unknown text gives no value instead of a default, so the caller has to choose one.
  EXPECT_EQ(fromRaw<ChatRetention>(QStringLiteral("days7")), std::nullopt);
}

TEST(ChatHistoryTest, SearchTextAndMarkdownExport) {
  // The first question holds a CRLF, a Unicode line separator and a blank line. A Markdown heading
  // ends at a line break, so the export must turn each of them into one space, while the search
  // text keeps them as written.
  const QList<ChatMessage> messages{
      turn(Role::user, QString::fromUtf8("Why is\r\nport 22\xE2\x80\xA8open?\n\nReally")),
      turn(Role::assistant, QStringLiteral("Because sshd."), QStringLiteral("claude"), 12.345),
      turn(Role::failure, QStringLiteral("The tool quit.\nexit 1"), QStringLiteral("codex")),
      turn(Role::assistant, QStringLiteral("Plain."), QString(), std::nullopt),
      turn(Role::assistant, QStringLiteral("Timed."), std::nullopt, 4.0),
  };
  // Questions and answers are joined by line breaks; the failure is left out, so its words cannot
  // be searched for.
  EXPECT_EQ(ChatHistory::searchText(messages),
            QString::fromUtf8("Why is\r\nport 22\xE2\x80\xA8open?\n\nReally\nBecause sshd.\nPlain.\nTimed."));
  // The line under an answer shows what is known: provider and time, the time alone, or no line at
  // all for "Plain.". Seconds get one decimal, so 12.345 becomes "12.3s". The provider is written
  // as stored, not shortened as in a summary.
  EXPECT_EQ(ChatHistory::markdown(QStringLiteral("Ports"), messages),
            QString::fromUtf8("# Ports\n"
                              "\n## Why is port 22 open? Really\n"
                              "\nBecause sshd.\n\n*claude \xC2\xB7 12.3s*\n"
                              "\n> No answer: The tool quit.\nexit 1\n"
                              "\nPlain.\n"
                              "\nTimed.\n\n*4.0s*\n"));
  // Each turn brings its own blank line before it, so a chat without turns is just the title line.
  EXPECT_EQ(ChatHistory::markdown(QStringLiteral("Empty"), {}), QStringLiteral("# Empty\n"));

  // Answers leave as words: markers are rendered, for search plainly and for export in words.
  const QList<ChatMessage> marked{turn(Role::assistant, QStringLiteral("Load:\n[[top-cpu]]"))};
  // The marker itself adds nothing to the search text, but the line break before it stays.
  EXPECT_EQ(ChatHistory::searchText(marked), QStringLiteral("Load:\n"));
  EXPECT_EQ(ChatHistory::markdown(QStringLiteral("T"), marked), QStringLiteral("# T\n\nLoad:\n(top processes by CPU)\n"));
  // A preview is a single plain line: the heading mark, the bold marks and the code fences go, and
  // the code's own text stays.
  const ChatSummary previewed = ChatHistory::refreshed(
      ChatSummary{}, {turn(Role::assistant, QStringLiteral("# Heading\n\n**bold** word\n```\ncode\n```"))}, ChatDate{1});
  EXPECT_EQ(previewed.preview, QStringLiteral("Heading bold word code"));
}

}  // namespace
