/*
 * Pins down how text inside double square brackets becomes a marker, and how markers turn back
 * into words and links. One group of tests reads a marker's inside into a value; another takes
 * that value to its display text and chip link, then back through the link reader. The line
 * helpers are checked on whole lines and answers, where markers sit among prose, tables, headings
 * and code. The last test runs random text through two ways of finding markers and requires the
 * same spans from both. The tests share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <QRandomGenerator>

#include "models/AskMarkup.h"

namespace {

using M = AskMarker;

// Keys match in any letter case, and spaces around the key, the colon and the value are dropped.
// PIDs run from 1 to 2147483647 and ports from 1 to 65535. A list keeps the first of each repeated
// number in the order given, so "3, 1, 3" becomes {3, 1}. A key without a value may end in a bare
// colon, but any text after that colon makes the marker invalid.
TEST(AskMarkerTest, Parse) {
  struct Case {
    const char* inside;
    std::optional<AskMarker> expected;
  };
  const Case cases[] = {
      {"pid:42", M::makePid(42)},
      {"PID: 42", M::makePid(42)},
      {" pid : +42 ", M::makePid(42)},
      {"Pid:2147483647", M::makePid(2147483647)},
      {"port:65535", M::makePort(65535)},
      {"processes:3, 1, 3", M::makeProcesses({3, 1})},
      {"ports:443,80", M::makePorts({443, 80})},
      {"top-cpu", M::makeTopCPU()},
      {"top-cpu:", M::makeTopCPU()},
      {"TOP-MEMORY", M::makeTopMemory()},
      {"port-states", M::makePortStates()},
      {"pid:0", std::nullopt},
      {"pid:-5", std::nullopt},
      {"pid:2147483648", std::nullopt},
      {"pid:4x", std::nullopt},
      {"pid:", std::nullopt},
      {":5", std::nullopt},
      {"pid", std::nullopt},
      {"port:0", std::nullopt},
      {"port:70000", std::nullopt},
      {"processes:1,,2", std::nullopt},
      {"ports:80,", std::nullopt},
      {"ports:0", std::nullopt},
      {"top-cpu:x", std::nullopt},
      {"widget:1", std::nullopt},
      {"pid:1:2", std::nullopt},
      {"pid:\xD9\xA3", std::nullopt},  // an Arabic-Indic digit
  };
  for (const Case& c : cases) EXPECT_EQ(M::parse(QString::fromUtf8(c.inside)), c.expected) << c.inside;
}

// The template type sets the upper bound: 65536 is refused as quint16 and accepted as qint32. One
// bad or empty element rejects the whole list instead of being skipped, so "1,x" gives nothing
// rather than {1}.
TEST(AskMarkerTest, Numbers) {
  EXPECT_EQ(M::numbers<qint32>(QStringLiteral("5, +6 ,5")), (QList<qint32>{5, 6}));
  EXPECT_EQ(M::numbers<quint16>(QStringLiteral("65535")), (QList<quint16>{65535}));
  for (const char* bad : {"", " ", "1,", ",1", "1,x", "0", "1,-2", "65536"})
    EXPECT_EQ(M::numbers<quint16>(QString::fromLatin1(bad)), std::nullopt) << bad;
  EXPECT_EQ(M::numbers<qint32>(QStringLiteral("65536")), (QList<qint32>{65536}));
}

TEST(AskMarkerTest, TextsAndChipLinks) {
  struct Case {
    AskMarker marker;
    const char* inlineText;
    const char* chipText;  // nullptr: none
  };
  // Only a single PID or port has a chip. Lists have words but no link, and the widget markers
  // here have empty inline text, which is why they vanish from a sentence.
  const Case cases[] = {
      {M::makePid(4711), "PID 4711", "[PID 4711](quorvane-ask://pid/4711)"},
      {M::makePort(8080), "port 8080", "[:8080](quorvane-ask://port/8080)"},
      {M::makeProcesses({1, 22}), "PIDs 1, 22", nullptr},
      {M::makePorts({22, 80}), "ports 22, 80", nullptr},
      {M::makeTopCPU(), "", nullptr},
      {M::makePortStates(), "", nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.marker.inlineText(), QString::fromLatin1(c.inlineText));
    // A null chipText has to become nullopt by hand. QString::fromLatin1(nullptr) is a null
    // string, and an optional holding that is not equal to an empty optional.
    EXPECT_EQ(c.marker.chipText(), c.chipText ? std::optional<QString>(QString::fromLatin1(c.chipText)) : std::nullopt);
  }

  struct Link {
    const char* url;
    std::optional<AskMarker> expected;
  };
  // The host names the kind in any letter case, and the last path segment gives the number, so
  // pid/a/b/77 reads as PID 77. Lists and widgets have no link form and are refused even when the
  // scheme is right.
  const Link links[] = {
      {"quorvane-ask://pid/4711", M::makePid(4711)},
      {"quorvane-ask://Port/8080", M::makePort(8080)},
      {"quorvane-ask://pid/a/b/77", M::makePid(77)},
      {"Quorvane-Ask://pid/4711", std::nullopt},  // the scheme is case-sensitive
      {"QUORVANE-ASK://pid/4711", std::nullopt},
      {"quorvane-ask://processes/1,2", std::nullopt},
      {"quorvane-ask://top-cpu/", std::nullopt},
      {"quorvane-ask:pid/4711", std::nullopt},  // no host
      {"quorvane-ask://pid/0", std::nullopt},
      {"https://pid/4711", std::nullopt},
      {"", std::nullopt},
  };
  for (const Link& l : links) EXPECT_EQ(AskMarkup::chipMarker(QString::fromLatin1(l.url)), l.expected) << l.url;
  // Every chip text's link reads back as its marker.
  for (const AskMarker& marker : {M::makePid(1), M::makePid(2147483647), M::makePort(1), M::makePort(65535)}) {
    // Dereferencing is fine for these four because single PIDs and ports have a chip text; a list
    // marker added to the loop would break it.
    const QString text = *marker.chipText();
    // Takes the address out of "[label](address)": everything after the first "(", less the
    // closing ")". It relies on the label holding no "(".
    const QString url = text.mid(text.indexOf(QLatin1Char('(')) + 1).chopped(1);
    EXPECT_EQ(AskMarkup::chipMarker(url), marker) << url.toStdString();
  }
}

TEST(AskMarkerTest, LineHelpers) {
  struct Standalone {
    const char* line;
    std::optional<QList<AskMarker>> expected;
  };
  // The whole line must be valid markers with nothing but white space around them. Repeats and
  // order are kept, and one invalid marker, such as the pid:0 here, disqualifies the line.
  const Standalone lines[] = {
      {"[[pid:1]]", QList<AskMarker>{M::makePid(1)}},
      {"[[pid:1]] [[top-cpu]]\t[[pid:1]]", QList<AskMarker>{M::makePid(1), M::makeTopCPU(), M::makePid(1)}},
      {"[[pid:1]] and", std::nullopt},
      {"[[pid:1]][[pid:0]]", std::nullopt},
      {"[[nothing]]", std::nullopt},
      {"plain", std::nullopt},
  };
  for (const Standalone& s : lines)
    EXPECT_EQ(AskMarkup::standaloneMarkers(QString::fromUtf8(s.line)), s.expected) << s.line;

  struct Extract {
    const char* text;
    const char* expected;
    int markers;
  };
  // Text is tidied only where a valid marker was replaced: the spaces around it shrink to one, and
  // a space before a comma or full stop goes. With no valid marker the text comes back untouched,
  // double spaces included. Nested brackets give the innermost marker, so "[[x[[pid:3]]]]" keeps
  // its outer brackets around "PID 3". A line break inside the brackets prevents a match.
  const Extract extracts[] = {
      {"See [[top-cpu]] here", "See here", 1},
      {"  keep  [[pid:0]] spacing ", "  keep  [[pid:0]] spacing ", 0},
      {"Look at [[pid:5]] , then [[port:22]] .", "Look at PID 5, then port 22.", 2},
      {"[[processes:1,2]]", "PIDs 1, 2", 1},
      {"a [[pid:1]]   b", "a PID 1 b", 1},
      {"[[x[[pid:3]]]]", "[[xPID 3]]", 1},
      {"[[pid:1\n]]", "[[pid:1\n]]", 0},
  };
  for (const Extract& e : extracts) {
    const AskMarkup::Extracted result = AskMarkup::extractMarkers(QString::fromUtf8(e.text));
    EXPECT_EQ(result.text, QString::fromUtf8(e.expected)) << e.text;
    EXPECT_EQ(result.markers.size(), e.markers) << e.text;
  }
  // The inside may hold 400 characters, not 401.
  const auto padded = [](int spaces) {
    // The inside is "pid:" plus the spaces plus "1", which is five characters more than the
    // argument: 395 gives 400 and 396 gives 401.
    return QStringLiteral("[[pid:") + QString(spaces, QLatin1Char(' ')) + QStringLiteral("1]]");
  };
  EXPECT_EQ(AskMarkup::extractMarkers(padded(395)).text, QStringLiteral("PID 1"));
  EXPECT_EQ(AskMarkup::extractMarkers(padded(396)).text, padded(396));

  // Outer pipes are optional and cells are trimmed. An empty cell between two pipes is kept, so
  // later columns do not shift, while a lone pipe has no cells at all.
  EXPECT_EQ(AskMarkup::cells(QStringLiteral("| a | b |")), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
  EXPECT_EQ(AskMarkup::cells(QStringLiteral("a | b")), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
  EXPECT_EQ(AskMarkup::cells(QStringLiteral("|a||b|")), (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")}));
  EXPECT_EQ(AskMarkup::cells(QStringLiteral("|")), QStringList());
  EXPECT_TRUE(AskMarkup::isSeparator(QStringLiteral("|:--- | ---:|")));
  EXPECT_FALSE(AskMarkup::isSeparator(QStringLiteral("|---|x|")));

  struct Heading {
    const char* line;
    const char* expected;  // nullptr: none
  };
  // A heading is one to six hashes followed by a space; a tab does not count. "# " is a heading
  // with empty text, which differs from not being a heading.
  const Heading headings[] = {
      {"## Open ports", "Open ports"}, {"###### six  ", "six"}, {"#x", nullptr}, {"#", nullptr},
      {"####### seven", nullptr},      {"# ", ""},              {"#\tx", nullptr},
  };
  for (const Heading& h : headings)
    EXPECT_EQ(AskMarkup::headingText(QString::fromLatin1(h.line)),
              h.expected ? std::optional<QString>(QString::fromLatin1(h.expected)) : std::nullopt)
        << h.line;

  struct Chips {
    const char* answer;
    AskMarkup::ChipKinds expected;
  };
  // The first flag is for PIDs, the second for ports. In these cases a flag needs at least two
  // different values with one of them in prose, or a long enough run of marker-only lines. Naming
  // PID 1 twice is one value, so it stays false. The "see" row raises only the port flag, although
  // its list holds two PIDs.
  const Chips chips[] = {
      {"[[pid:1]] and [[pid:1]]", {false, false}},
      {"[[pid:1]]\n[[pid:2]]", {false, false}},  // marker-only lines keep their cards
      {"[[port:22]] [[port:80]]", {false, false}},
      {"[[pid:1]]\n[[pid:2]]\n[[pid:3]]\n[[pid:4]]\n[[pid:5]]", {true, false}},  // past a few, one table
      {"a [[pid:1]]\n[[pid:2]]", {true, false}},
      {"`[[pid:1]]` and [[pid:2]]", {false, false}},  // a code span's marker is text
      {"![[[pid:1]]](x.png) and [[pid:2]]", {false, false}},
      {"`x` [[pid:1]] and [[pid:2]] `y`", {true, false}},
      {"[[pid:1]]\n```\n[[pid:2]]\n```", {false, false}},
      {"[[port:1]] [[port:2]] [[processes:1,2]]", {false, false}},
      {"see [[port:1]]\n[[port:2]] [[processes:1,2]]", {false, true}},
      {"[[pid:1]]\n ```x\n[[pid:2]]", {false, false}},  // an unclosed fence hides the rest
  };
  // The answer is passed as lines because a code fence opened on one line affects the lines after
  // it.
  for (const Chips& c : chips)
    EXPECT_EQ(AskMarkup::chipKinds(QString::fromLatin1(c.answer).split(QLatin1Char('\n'))), c.expected) << c.answer;
}

}  // namespace

namespace {

// The hand-written scanner finds exactly what the pattern matches.
TEST(AskMarkerTest, MarkerSpansAgreeWithThePattern) {
  // The single and double brackets join into overlapping and unclosed runs. Two of the
  // 199-character pieces make 398, so a few short pieces more bring an inside to either side of
  // the 400 limit. The emoji is one code point but two UTF-16 units, which shows up any
  // disagreement in counting or offsets.
  const QStringList pieces{QStringLiteral("["), QStringLiteral("]"), QStringLiteral("[["), QStringLiteral("]]"),
                           QStringLiteral("a"), QStringLiteral("\n"), QStringLiteral("pid:1"),
                           QString::fromUtf8("\xF0\x9F\x98\x80"), QString(199, QLatin1Char('x'))};
  // The fixed seed gives the same 4000 texts on each run, so a failure can be repeated.
  QRandomGenerator random(7);
  for (int round = 0; round < 4000; ++round) {
    QString text;
    // The upper bound is exclusive: a text has 0 to 11 pieces, and the empty text is among the
    // possible inputs.
    for (int n = random.bounded(0, 12); n > 0; --n) text += pieces.at(random.bounded(pieces.size()));
    QList<AskMarkup::MarkerSpan> expected;
    QRegularExpressionMatchIterator it = AskMarkup::markerPattern().globalMatch(text);
    while (it.hasNext()) {
      const QRegularExpressionMatch m = it.next();
      // capturedEnd is the position just past the match, so a span's end is exclusive.
      expected.append({m.capturedStart(), m.capturedEnd()});
    }
    ASSERT_EQ(AskMarkup::markerSpans(text), expected) << text.toStdString();
  }
}

}  // namespace
