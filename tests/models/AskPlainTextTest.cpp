/*
 * Checks the plain forms of an answer: the full text with markers spelled out, the short one-line
 * preview, and the titles made from a question. Full text may draw on a snapshot, which supplies
 * process names for the numbers in list markers; without it the bare numbers remain. The list of
 * snapshot sections is tested here as well. The limits count whole visible characters, and several
 * cases exist only to fix where a cut falls.
 */
#include <gtest/gtest.h>

#include "models/AskMarkup.h"
#include "models/AskSummary.h"

namespace {

// Knows only PID 1 and port 22, so PID 2 and port 80 in the cases show the bare form. The process
// name is the last part of the path, while the port's name comes from its own row: PID 301 is not
// in the process table.
const QString kSnapshot = QStringLiteral(
    "TOP PROCESSES BY CPU (1 of 1)\n"
    "pid | ppid | user | cpu% | memory | started | signature | team | path\n"
    "1 | 0 | root | 0.1 | 8 MB | 2025-03-14T07:00:00Z | unknown | none | /usr/sbin/sshd\n"
    "\n"
    "LISTENING PORTS (1 of 1)\n"
    "port | proto | bind address | state | pid | process\n"
    "22 | TCP | 0.0.0.0 | LISTEN | 301 | sshd");

TEST(AskPlainTextTest, PlainText) {
  struct Case {
    const char* answer;
    bool withSnapshot;
    bool exportRendering;
    const char* expected;
  };
  // On a marker-only line a list becomes one bullet per number; inside a sentence the items are
  // joined with commas. Widgets leave nothing unless the export renderer is given, which puts a
  // phrase in parentheses. Single PIDs and ports stay bare even with a snapshot. Lines without a
  // valid marker keep their exact characters, including the carriage return and the outer spaces.
  const Case cases[] = {
      {"[[processes:1,2]]", true, false, "- sshd (PID 1)\n- PID 2"},
      {"Both [[processes:1,2]] run.", true, false, "Both sshd (PID 1), PID 2 run."},
      {"[[processes:1,2]]", false, false, "- PID 1\n- PID 2"},
      {"[[top-cpu]]", true, false, ""},
      {"[[top-cpu]]", true, true, "(top processes by CPU)"},
      {"[[processes:1]] [[top-cpu]]", true, false, "- sshd (PID 1)"},
      {"[[processes:1]] [[top-memory]] [[port-states]]", true, true,
       "- sshd (PID 1)\n(top processes by memory)\n(socket counts by state)"},
      {"[[ports:22]]", true, false, "- port 22 (sshd, PID 301)"},
      {"Port [[ports:22,80]] open", true, false, "Port port 22 (sshd, PID 301), port 80 open"},
      {"See [[pid:1]] and [[port:22]] .", true, false, "See PID 1 and port 22."},
      {"  ## keep  \r\n| a | b |", true, false, "  ## keep  \r\n| a | b |"},
      {"x [[pid:0]]  y", true, false, "x [[pid:0]]  y"},
  };
  for (const Case& c : cases) {
    const std::optional<QString> snapshot = c.withSnapshot ? std::optional<QString>(kSnapshot) : std::nullopt;
    const QString plain = c.exportRendering
                              ? AskMarkup::plainText(QString::fromUtf8(c.answer), snapshot, AskMarkup::exportText)
                              : AskMarkup::plainText(QString::fromUtf8(c.answer), snapshot);
    EXPECT_EQ(plain, QString::fromUtf8(c.expected)) << c.answer;
  }
}

TEST(AskPlainTextTest, Preview) {
  struct Case {
    const char* answer;
    int limit;
    const char* expected;
  };
  // Heading marks, bullets, numbers, table pipes, separator rows, fences and emphasis are removed,
  // then each run of white space becomes one space. HTML tags stay as text, and an escaped star
  // becomes a plain star. In the last case the limit of 1 keeps one whole flag, although a flag is
  // two code points.
  const Case cases[] = {
      {"## Open ports\n\n| port | process |\n|---|:--|\n| 22 | sshd |\n\n```sh\nss -ltn\n```\nA **bold** word.", 200,
       "Open ports port process 22 sshd ss -ltn A bold word."},
      {"- one\n2. two [link](https://x.example) `code`", 200, "one two link code"},
      {"[[top-cpu]] and [[processes:1,2]]", 200, "(top processes by CPU) and PID 1, PID 2"},
      {"a\t\tb  \n\n  c", 200, "a b c"},
      {"<b>x</b> \\*y\\*", 200, "<b>x</b> *y*"},
      {"abcdef", 3, "abc"},
      {"## 1. Intro\n### - Next", 200, "Intro Next"},  // a heading's text that is an item loses its number too
      {"\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", 1, "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AskMarkup::preview(QString::fromUtf8(c.answer), c.limit), QString::fromUtf8(c.expected)) << c.answer;
  const QString longAnswer = QStringLiteral("word ").repeated(100);
  // The cut is exact and adds no ellipsis. At five characters a word, 200 ends just after the 40th
  // space, and that trailing space is kept.
  EXPECT_EQ(AskMarkup::preview(longAnswer, 200), longAnswer.left(200));
}

TEST(AskPlainTextTest, SectionList) {
  struct Case {
    SnapshotSections sections;
    const char* expected;
  };
  // The flags stand for processes, ports, findings and launch items in that order. With none set
  // the phrase falls back to load and memory; otherwise "and" comes before the last name, with no
  // comma ahead of it.
  const Case cases[] = {
      {{false, false, false, false}, "system load and memory"},
      {{false, false, false, true}, "launch items"},
      {{false, true, true, false}, "ports and findings"},
      {{true, true, true, false}, "processes, ports and findings"},
      {{true, true, true, true}, "processes, ports, findings and launch items"},
  };
  for (const Case& c : cases) EXPECT_EQ(AskSummary::sectionList(c.sections), QString::fromUtf8(c.expected));
}

TEST(AskPlainTextTest, Titles) {
  struct Case {
    const char* question;
    int limit;
    const char* title;
    const char* chatTitle;
  };
  // A 60-character line whose last space before the cut stands after character 25, or after 10.
  const QString late = QString(25, QLatin1Char('a')) + QLatin1Char(' ') + QString(34, QLatin1Char('b'));
  const QString early = QString(10, QLatin1Char('a')) + QLatin1Char(' ') + QString(49, QLatin1Char('b'));
  // The cases below keep raw pointers into these arrays, so the arrays must be named and outlive
  // them; a temporary's constData would dangle.
  const QByteArray lateUtf8 = late.toUtf8(), earlyUtf8 = early.toUtf8();
  const QByteArray forty = QByteArray(40, 'x');
  // Both titles use the first line that is not blank. The header title drops closing punctuation
  // but keeps inner spaces; the chat title does the reverse. So "?!." leaves the header with
  // nothing and it falls back to "New chat", while the chat title keeps it.
  const Case cases[] = {
      {"What runs on port 22?!", 48, "What runs on port 22", "What runs on port 22?!"},
      {"   \n\t\n", 48, "New chat", "New chat"},
      {"", 40, "New chat", "New chat"},
      {"?!.", 48, "New chat", "?!."},
      {"\n\n  first   line  \nsecond", 48, "first   line", "first line"},
      {lateUtf8.constData(), 40, nullptr, nullptr},
      {earlyUtf8.constData(), 40, nullptr, nullptr},
      {forty.constData(), 40, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    // Rows without a title are passed over; the long questions are checked after the loop, where
    // the ellipsis can be added to the expected text.
    if (!c.title) continue;
    EXPECT_EQ(AskSummary::title(QString::fromUtf8(c.question), c.limit), QString::fromUtf8(c.title)) << c.question;
    EXPECT_EQ(AskSummary::chatTitle(QString::fromUtf8(c.question), c.limit), QString::fromUtf8(c.chatTitle))
        << c.question;
  }
  const QString ellipsis = QStringLiteral("\u2026");
  // The space at index 25 is late enough to cut at, which gives 25 letters and the ellipsis.
  EXPECT_EQ(AskSummary::chatTitle(late, 40), QString(25, QLatin1Char('a')) + ellipsis);
  // A cut at index 10 would lose too much, so the word is split instead: 39 characters plus the
  // ellipsis make exactly 40.
  EXPECT_EQ(AskSummary::chatTitle(early, 40), early.left(39) + ellipsis);
  EXPECT_EQ(AskSummary::chatTitle(QString::fromLatin1(forty), 40), QString::fromLatin1(forty));
  // Forty characters fit uncut, and the 41st forces a cut in which the ellipsis counts towards the
  // limit.
  EXPECT_EQ(AskSummary::chatTitle(QString::fromLatin1(forty + "y"), 40).size(), 40);
  // The header title cuts at the last space of the first `limit` characters and may run one over.
  EXPECT_EQ(AskSummary::title(late, 40), QString(25, QLatin1Char('a')) + ellipsis);
  EXPECT_EQ(AskSummary::title(QString(50, QLatin1Char('x')), 40), QString(40, QLatin1Char('x')) + ellipsis);
  // Cuts keep whole characters: a flag is two code points and four UTF-16 units.
  const QString flag = QString::fromUtf8("\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7");
  // The chat title's limit includes the ellipsis, so 9 flags and the ellipsis make 10; the header
  // title puts it after 10 full flags.
  EXPECT_EQ(AskSummary::chatTitle(flag.repeated(12), 10), flag.repeated(9) + ellipsis);
  EXPECT_EQ(AskSummary::title(flag.repeated(12), 10), flag.repeated(10) + ellipsis);
}

}  // namespace
