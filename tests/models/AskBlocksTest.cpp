/*
 * Tests how AskMarkup::blocks cuts an answer into paragraphs, headings, code, lists, tables and
 * marker cards. Tables of cases pin single rules through check(), and a large answer covers the
 * gathering of many chips. NaiveParser then builds the blocks a second, slower way, and random
 * answers must come out the same from both. It borrows AskMarkup's line-level helpers, such as
 * trim, cells and extractMarkers, so that comparison covers the order and grouping of blocks,
 * while the helpers themselves are held only by the written cases.
 */
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QSet>

#include "models/AskMarkup.h"

namespace {

using B = AskBlock;
using M = AskMarker;

B P(const char* text) { return B::makeParagraph(QString::fromUtf8(text)); }
B H(const char* text) { return B::makeHeading(QString::fromUtf8(text)); }
B C(const char* text) { return B::makeCode(QString::fromUtf8(text)); }
B L(std::initializer_list<const char*> items, bool ordered = false) {
  QStringList list;
  for (const char* item : items) list.append(QString::fromUtf8(item));
  return B::makeList(list, ordered);
}
// Rows may be shorter than the header; they are kept as given, without padding.
B T(std::initializer_list<const char*> header, std::initializer_list<std::initializer_list<const char*>> rows) {
  QStringList h;
  for (const char* cell : header) h.append(QString::fromUtf8(cell));
  QList<QStringList> r;
  for (const auto& row : rows) {
    QStringList cells;
    for (const char* cell : row) cells.append(QString::fromUtf8(cell));
    r.append(cells);
  }
  return B::makeTable(h, r);
}
B K(const AskMarker& marker) { return B::makeMarker(marker); }

// Serves failure messages only. Table rows and the numbers inside a marker are left out, so two
// unequal lists can print alike.
std::string describe(const QList<AskBlock>& blocks) {
  std::string out;
  for (const AskBlock& b : blocks) {
    out += "[" + std::to_string(int(b.kind)) + " " + b.text.toStdString() + b.items.join(QLatin1Char('|')).toStdString() +
           b.header.join(QLatin1Char('|')).toStdString() + " m" + std::to_string(int(b.marker.kind)) + "]";
  }
  return out;
}

struct Case {
  const char* name;
  const char* answer;
  QList<AskBlock> expected;
};

void check(const Case& c) {
  const QList<AskBlock> blocks = AskMarkup::blocks(QString::fromUtf8(c.answer));
  EXPECT_EQ(blocks, c.expected) << c.name << ": " << describe(blocks);
}

TEST(AskBlocksTest, TextFencesAndHeadings) {
  // A fence left open runs to the end of the answer, and markers inside it stay text. A valid
  // marker in a heading leaves readable words behind and its card follows: "## Open [[port:22]]"
  // gives the heading "Open port 22", then the card for port 22.
  const Case cases[] = {
      {"empty", "", {}},
      {"paragraphs", "a\n  b\n\nc", {P("a\n  b"), P("c")}},
      {"fence", "x\n```sh\nls [[pid:1]]\n```   trailing\nafter", {P("x"), C("ls [[pid:1]]"), P("after")}},
      {"empty fence", "```\n```", {C("")}},
      {"unclosed fence", "text\n  ```\na\n\n[[top-cpu]]", {P("text"), C("a\n\n[[top-cpu]]")}},
      {"crlf", "a\r\nb\r\n\r\n- x\r\n- y", {P("a\nb"), L({"x", "y"})}},
      {"heading", "# Title\n## Open [[port:22]]", {H("Title"), H("Open port 22"), K(M::makePort(22))}},
      {"not headings", "#x\n####### y", {P("#x\n####### y")}},
      {"invalid markers stay", "see [[pid:0]] and [[top-cpu:x]]", {P("see [[pid:0]] and [[top-cpu:x]]")}},
  };
  for (const Case& c : cases) check(c);
}

TEST(AskBlocksTest, MarkersCardsAndChips) {
  const QString pids12 = QStringLiteral("x [PID 1](quorvane-ask://pid/1) [PID 2](quorvane-ask://pid/2)");
  // One distinct pid reads as "PID 42" in the text and gets a card after its block. Two distinct
  // pids, at least one of them in running text, become links, with a single processes table after
  // the last block that mentions one. Ports work alike, and two that stand only on marker-only
  // lines keep their cards.
  const Case cases[] = {
      {"widget inside text", "See [[top-cpu]] here\nmore [[top-cpu]]\n\n[[top-cpu]]", {P("See here\nmore"), K(M::makeTopCPU())}},
      {"one pid is a card", "Check [[pid:42]] now.\n\nAgain [[pid:42]].",
       {P("Check PID 42 now."), K(M::makePid(42)), P("Again PID 42.")}},
      {"marker-only line", "[[pid:42]] [[top-memory]] [[pid:42]]\ntext", {K(M::makePid(42)), K(M::makeTopMemory()), P("text")}},
      {"two pids are chips", "A [[pid:42]] b\n\n[[pid:7]]\n\nend [[pid:42]]\n\n```\n[[pid:9]]\n```",
       {P("A [PID 42](quorvane-ask://pid/42) b"), P("end [PID 42](quorvane-ask://pid/42)"),
        K(M::makeProcesses({42, 7})), C("[[pid:9]]")}},
      {"marker-only lines keep their cards in place", "One.\n[[port:22]]\nTwo.\n[[port:80]]\nThree.",
       {P("One."), K(M::makePort(22)), P("Two."), K(M::makePort(80)), P("Three.")}},
      {"chip-only line shows nothing", "a [[pid:1]]\n\n[[pid:2]]",
       {P("a [PID 1](quorvane-ask://pid/1)"), K(M::makeProcesses({1, 2}))}},
      {"a code span's marker makes no chip", "`[[pid:1]]` and [[pid:2]]",
       {P("`[[pid:1]]` and PID 2"), K(M::makePid(2))}},
      {"table before the markers that followed", "x [[pid:1]] [[pid:2]] [[top-cpu]]",
       {B::makeParagraph(pids12), K(M::makeProcesses({1, 2})), K(M::makeTopCPU())}},
      {"both tables at one place", "x [[port:3]] [[pid:1]] [[pid:2]] [[port:4]]",
       {B::makeParagraph(QStringLiteral("x [:3](quorvane-ask://port/3) [PID 1](quorvane-ask://pid/1) "
                                        "[PID 2](quorvane-ask://pid/2) [:4](quorvane-ask://port/4)")),
        K(M::makeProcesses({1, 2})), K(M::makePorts({3, 4}))}},
      {"tables at their own places", "a [[port:3]] [[port:4]]\n\nb [[pid:1]]\n\n[[pid:2]]\n\nc",
       {P("a [:3](quorvane-ask://port/3) [:4](quorvane-ask://port/4)"), K(M::makePorts({3, 4})),
        P("b [PID 1](quorvane-ask://pid/1)"), K(M::makeProcesses({1, 2})), P("c")}},
      {"explicit list still shows", "[[processes:1,2]]\n\nx [[pid:1]] [[pid:2]]",
       {K(M::makeProcesses({1, 2})), B::makeParagraph(pids12), K(M::makeProcesses({1, 2}))}},
      {"repeated list marker", "[[ports:22,80]]\n[[ports:22,80]]\n[[ports:80,22]]",
       {K(M::makePorts({22, 80})), K(M::makePorts({80, 22}))}},
      // Code spans and image alt text show their characters: a marker there is text.
      {"markers in code spans", "Run `[[pid:1]]` and ``x [[port:22]]``", {P("Run `[[pid:1]]` and ``x [[port:22]]``")}},
      {"markers in alt text", "![[[port:22]]](x.png) and ![a [[pid:3]] b](y)",
       {P("![[[port:22]]](x.png) and ![a [[pid:3]] b](y)")}},
      {"a marker after a code span", "`code` then [[pid:42]]", {P("`code` then PID 42"), K(M::makePid(42))}},
      {"a backtick that never closes hides nothing", "a ` b [[pid:42]]", {P("a ` b PID 42"), K(M::makePid(42))}},
      {"a link is not an image", "[[[pid:42]]](x)", {P("[PID 42](x)"), K(M::makePid(42))}},
  };
  for (const Case& c : cases) check(c);
}

// Many distinct chips (a 4 MB answer holds 280,000) are gathered in order, each once; their
// cost is in bench/AskTextBench.
TEST(AskBlocksTest, ManyDistinctChipsAreGatheredOnce) {
  QString answer;
  QList<qint32> pids;
  QList<quint16> ports;
  for (int i = 1; i <= 60000; ++i) {
    // Each pid stands twice on its line, so keeping repeats would give 120000 entries in place of
    // 60000.
    answer += QStringLiteral("[[pid:%1]] [[pid:%1]]\n").arg(i);
    pids.append(i);
  }
  for (int port = 1; port <= 30000; ++port) {
    answer += QStringLiteral("[[port:%1]]\n").arg(port);
    ports.append(quint16(port));
  }
  const QList<AskBlock> blocks = AskMarkup::blocks(answer);
  // No text block is ever made, so both tables belong at position 0, where processes go ahead of
  // ports.
  ASSERT_EQ(blocks.size(), 2);
  EXPECT_EQ(blocks[0], K(M::makeProcesses(pids)));
  EXPECT_EQ(blocks[1], K(M::makePorts(ports)));
}

TEST(AskBlocksTest, Tables) {
  // A table needs a header row and a separator with a dash in it; rows after that are optional. A
  // cell holding only [[top-cpu]] ends up empty, and its card comes after the whole table.
  const Case cases[] = {
      {"table", "| a | b |\n|---|---|\n| 1 | 2 |\n| 3 |\nafter", {T({"a", "b"}, {{"1", "2"}, {"3"}}), P("after")}},
      {"no dash", "| a | b |\n|:|:|\n| 1 | 2 |", {P("| a | b |\n|:|:|\n| 1 | 2 |")}},
      {"one row", "| a |\ntext", {P("| a |\ntext")}},
      {"table starts at the second line", "| x |\n| a |\n|---|\n| 1 |", {P("| x |"), T({"a"}, {{"1"}})}},
      {"markers in cells", "| [[pid:1]] | x |\n|---|---|\n| [[top-cpu]] | y |",
       {T({"PID 1", "x"}, {{"", "y"}}), K(M::makePid(1)), K(M::makeTopCPU())}},
      {"indented and unbordered", "  |a|b\n  |-|-\nnot a row", {T({"a", "b"}, {}), P("not a row")}},
  };
  for (const Case& c : cases) check(c);
}

TEST(AskBlocksTest, Lists) {
  // Item numbers have up to three digits, so "333." starts an item and "1234." does not. An
  // indented item joins the list when it is of the same kind and starts a new list otherwise;
  // nothing nests.
  const Case cases[] = {
      {"continuation", "- one\n  two\n- three", {L({"one two", "three"})}},
      {"blank between items", "- one\n\n\n- two", {L({"one", "two"})}},
      {"blank then text", "- one\n\nplain", {L({"one"}), P("plain")}},
      {"blank at the end", "- one\n\n", {L({"one"})}},
      {"kinds switch", "1. a\n- b", {L({"a"}, true), L({"b"})}},
      {"bullets are one kind", "* a\n\xE2\x80\xA2 b\n- c", {L({"a", "b", "c"})}},
      {"numbers", "1) a\n22. b\n  333. c", {L({"a", "b", "c"}, true)}},
      {"no nesting", "- a\n  - b", {L({"a", "b"})}},
      {"numbered under a bullet", "- a\n  1. b", {L({"a"}), L({"b"}, true)}},
      {"not items", "-a\n1234. x", {P("-a\n1234. x")}},
      {"text ends a list", "- a\nplain", {L({"a"}), P("plain")}},
      {"marker across a blank", "- a\n\n[[top-cpu]]\n\n- b", {L({"a", "b"}), K(M::makeTopCPU())}},
      {"marker before the end", "- a\n\n[[top-cpu]]\n\ntext", {L({"a"}), K(M::makeTopCPU()), P("text")}},
      {"chips join the item", "- a [[pid:3]]\n[[pid:1]]\n[[pid:2]]",
       {L({"a [PID 3](quorvane-ask://pid/3) [PID 1](quorvane-ask://pid/1) [PID 2](quorvane-ask://pid/2)"}),
        K(M::makeProcesses({3, 1, 2}))}},
      {"marker-only lines under an item stay cards", "- a\n[[pid:1]]\n[[pid:2]]",
       {L({"a"}), K(M::makePid(1)), K(M::makePid(2))}},
      {"marker in an item", "- see [[pid:5]]\n- x", {L({"see PID 5", "x"}), K(M::makePid(5))}},
  };
  for (const Case& c : cases) check(c);
}

// ---- A direct reading of the rules, with the run collected before the table test and a
// look-ahead from every blank line of a list: quadratic, but plainly the rules.
class NaiveParser {
 public:
  // Handles one answer per object: the members collect state and are not reset, so a second call
  // would add to the first one's blocks.
  QList<AskBlock> parse(const QString& answer) {
    QString text = answer;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines = text.split(QLatin1Char('\n'));
    // Decided over the whole answer before the first block, because how an early pid is written
    // depends on the pids that come later.
    chips = AskMarkup::chipKinds(lines);
    qsizetype i = 0;
    while (i < lines.size()) {
      const QString& line = lines[i];
      const QString t = AskMarkup::trim(line);
      if (t.startsWith(QStringLiteral("```"))) {
        flush();
        QStringList body;
        // Any line that starts with three backticks closes the block, even "```sh". With none
        // left, j stops at lines.size() and i moves past the end, which ends the outer loop.
        qsizetype j = i + 1;
        for (; j < lines.size() && !AskMarkup::trim(lines[j]).startsWith(QStringLiteral("```")); ++j) body.append(lines[j]);
        emitBlock(B::makeCode(body.join(QLatin1Char('\n'))));
        i = j + 1;
        continue;
      }
      if (t.isEmpty()) {
        flush();
        ++i;
        continue;
      }
      if (const auto markers = AskMarkup::standaloneMarkers(t)) {
        flush();
        for (const AskMarker& m : *markers)
          if (!chip(m) && !seen.contains(m)) {
            seen.insert(m);
            blocks.append(B::makeMarker(m));
          }
        // Needed though no text block was added: a line of chips alone still moves the table's
        // place to here.
        positions();
        ++i;
        continue;
      }
      if (t.startsWith(QLatin1Char('|'))) {
        QStringList run;
        for (qsizetype j = i; j < lines.size() && AskMarkup::trim(lines[j]).startsWith(QLatin1Char('|')); ++j)
          run.append(AskMarkup::trim(lines[j]));
        // When this fails, only the current line goes on to the paragraph and the next is tried as
        // a header. For "| x |", "| a |", "|---|", "| 1 |" the first line becomes text and the
        // table starts at the second.
        if (run.size() >= 2 && run[1].contains(QLatin1Char('-')) && AskMarkup::isSeparator(run[1])) {
          // Must come before inl() reads the cells: their markers go to pending, and a later flush
          // would put those cards after the paragraph, ahead of the table.
          flush();
          QStringList header;
          for (const QString& c : AskMarkup::cells(run[0])) header.append(inl(c));
          QList<QStringList> rows;
          for (const QString& r : run.mid(2)) {
            QStringList row;
            for (const QString& c : AskMarkup::cells(r)) row.append(inl(c));
            rows.append(row);
          }
          emitBlock(B::makeTable(header, rows));
          i += run.size();
          continue;
        }
      }
      if (const auto h = AskMarkup::headingText(t)) {
        flush();
        emitBlock(B::makeHeading(inl(*h)));
        ++i;
        continue;
      }
      if (const auto m = AskMarkup::listPattern().match(line); m.hasMatch()) {
        i = list(i, m);
        continue;
      }
      // Takes the untrimmed line, so a paragraph keeps its indentation.
      paragraph.append(inl(line));
      ++i;
    }
    flush();
    QList<std::tuple<qsizetype, AskMarker, int>> entries;
    // Does not consult seen, so the gathered table appears even when the answer also has an
    // explicit [[processes:1,2]].
    if (pidAt) entries.append({*pidAt, M::makeProcesses(chipPids), 0});
    if (portAt) entries.append({*portAt, M::makePorts(chipPorts), 1});
    // Inserting from the back keeps the earlier positions valid. At equal positions ports go in
    // first and processes then push them back: with both at 1, the result is paragraph, processes,
    // ports.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
      return std::get<0>(a) != std::get<0>(b) ? std::get<0>(a) > std::get<0>(b) : std::get<2>(a) > std::get<2>(b);
    });
    for (const auto& e : entries) blocks.insert(std::get<0>(e), B::makeMarker(std::get<1>(e)));
    return blocks;
  }

 private:
  // The three bullet characters count as one kind; anything else the pattern lets through is a
  // number.
  static bool ordered(const QRegularExpressionMatch& m) { return !QStringLiteral("-*\u2022").contains(m.captured(1).at(0)); }

  // Collects the items from line i on and returns the index of the first line that is not part of
  // the list, where parse() resumes.
  qsizetype list(qsizetype i, const QRegularExpressionMatch& first) {
    flush();
    const bool kind = ordered(first);
    QStringList items{inl(first.captured(2))};
    qsizetype j = i + 1;
    for (; j < lines.size(); ++j) {
      const QString& line = lines[j];
      const auto m = AskMarkup::listPattern().match(line);
      if (m.hasMatch() && ordered(m) == kind) {
        items.append(inl(m.captured(2)));
        continue;
      }
      const QString t = AskMarkup::trim(line);
      // Chips are written onto the last item; other markers wait in pending, so their cards follow
      // the finished list and do not split it.
      if (const auto markers = AskMarkup::standaloneMarkers(t)) {
        for (const AskMarker& marker : *markers) {
          if (chip(marker)) items.last() += QLatin1Char(' ') + *marker.chipText();
          else pending.append(marker);
        }
        continue;
      }
      if (!t.isEmpty()) {
        // Tests the raw line, since t has lost its indentation. An indented item of the other kind
        // matches the pattern, is no continuation, and so ends the list.
        if (line.startsWith(QStringLiteral("  ")) && !m.hasMatch()) {
          items.last() += QLatin1Char(' ') + inl(t);
          continue;
        }
        break;
      }
      // A blank line ends the list unless the next line that is neither blank nor markers only is
      // an item of the same kind. On a break j still points at the blank line, so parse() itself
      // places the markers skipped here.
      qsizetype k = j + 1;
      while (k < lines.size() && (AskMarkup::trim(lines[k]).isEmpty() ||
                                  AskMarkup::standaloneMarkers(AskMarkup::trim(lines[k]))))
        ++k;
      if (k >= lines.size()) break;
      const auto next = AskMarkup::listPattern().match(lines[k]);
      if (!next.hasMatch() || ordered(next) != kind) break;
    }
    emitBlock(B::makeList(items, kind));
    return j;
  }

  // Besides answering, it records the number once and notes the mention for the next positions()
  // call. A false result means that the caller has to show the marker as a card.
  bool chip(const AskMarker& m) {
    if (m.kind == M::Kind::pid && chips.pids) {
      if (!chipPids.contains(m.pids[0])) chipPids.append(m.pids[0]);
      pidFlag = true;
      return true;
    }
    if (m.kind == M::Kind::port && chips.ports) {
      if (!chipPorts.contains(m.ports[0])) chipPorts.append(m.ports[0]);
      portFlag = true;
      return true;
    }
    return false;
  }

  QString inl(const QString& text) {
    const auto out = AskMarkup::extractMarkers(text, [this](const AskMarker& m) {
      // Repeats the test of chip() without its recording, which the loop below does for the
      // markers that were found.
      const bool chipMode = (m.kind == M::Kind::pid && chips.pids) || (m.kind == M::Kind::port && chips.ports);
      return chipMode ? *m.chipText() : m.inlineText();
    });
    for (const AskMarker& m : out.markers)
      if (!chip(m)) pending.append(m);
    return out.text;
  }

  // Each new mention overwrites the place, so the table ends up after the last block that mentions
  // a chip. The flags are cleared so that later blocks without one do not move it.
  void positions() {
    if (pidFlag) pidAt = blocks.size();
    if (portFlag) portAt = blocks.size();
    pidFlag = portFlag = false;
  }

  void emitBlock(const AskBlock& b) {
    blocks.append(b);
    // Runs before the waiting cards are added, which puts a table ahead of them: for "x [[pid:1]]
    // [[pid:2]] [[top-cpu]]" the place is 1, and inserting there moves the top-cpu card to 2.
    positions();
    for (const AskMarker& m : pending)
      if (!seen.contains(m)) {
        seen.insert(m);
        blocks.append(B::makeMarker(m));
      }
    pending.clear();
  }

  void flush() {
    if (paragraph.isEmpty()) return;
    emitBlock(B::makeParagraph(paragraph.join(QLatin1Char('\n'))));
    paragraph.clear();
  }

  QStringList lines;
  AskMarkup::ChipKinds chips;
  QList<AskBlock> blocks;
  QStringList paragraph;
  QList<AskMarker> pending;
  // Cards already shown, each allowed once per answer. The order of numbers counts: ports 22,80
  // and 80,22 are two different markers.
  QSet<AskMarker> seen;
  QList<qint32> chipPids;
  QList<quint16> chipPorts;
  bool pidFlag = false, portFlag = false;
  std::optional<qsizetype> pidAt, portAt;
};

TEST(AskBlocksTest, SameBlocksAsADirectReadingOfTheRules) {
  // Whole lines that start, continue or break each kind of block, so joining them at random mostly
  // tests the borders between blocks. "a\r" forms a line ending of its own when joined with "\n".
  const QStringList vocabulary{
      QString(), QStringLiteral("  "), QStringLiteral("text"), QStringLiteral("  cont"), QStringLiteral("- a"),
      QStringLiteral("* b"), QStringLiteral("1. c"), QStringLiteral("2) d"), QStringLiteral("  - e"),
      QStringLiteral("| x | y |"), QStringLiteral("|---|---|"), QStringLiteral("|:-:|"), QStringLiteral("| [[pid:1]] |"),
      QStringLiteral("```"), QStringLiteral("```sh"), QStringLiteral("## h [[port:3]]"), QStringLiteral("[[pid:1]]"),
      QStringLiteral("[[pid:2]]"), QStringLiteral("[[port:3]]"), QStringLiteral("[[port:4]] [[top-cpu]]"),
      QStringLiteral("[[top-memory]]"), QStringLiteral("[[processes:1,2]]"), QStringLiteral("x [[pid:1]] y"),
      QStringLiteral("[[pid:0]]"), QStringLiteral("- [[pid:2]] item"), QStringLiteral("#bad"), QStringLiteral("a\r"),
      QString::fromUtf8("\xE2\x80\xA2 f"), QStringLiteral("\t| t |"),
  };
  // The fixed seed gives the same answers on every run, so a failure can be repeated.
  QRandomGenerator random(1018);
  for (int round = 0; round < 3000; ++round) {
    QStringList lines;
    // Gives 0 to 23 lines; with none the answer is empty.
    for (int n = random.bounded(0, 24); n > 0; --n) lines.append(vocabulary.at(random.bounded(vocabulary.size())));
    const QString answer = lines.join(random.bounded(5) == 0 ? QStringLiteral("\r\n") : QStringLiteral("\n"));
    const QList<AskBlock> expected = NaiveParser().parse(answer);
    const QList<AskBlock> actual = AskMarkup::blocks(answer);
    ASSERT_EQ(actual, expected) << answer.toStdString() << "\n got " << describe(actual) << "\n want "
                                << describe(expected);
  }
}

}  // namespace
