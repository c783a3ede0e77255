/*
 * Tests how single rows are read back out of the plain-text snapshot. The text is divided into
 * sections, each with a title, a line of column names and rows of cells split at " | ", up to an
 * empty line or the end. The row lookup finds a section by the start of its title, and the process
 * and port lookups pick the first usable row with the wanted number. Damaged rows are passed over,
 * so a lookup ends in nullopt and not in half-filled data. The collection time is read separately
 * from the first line.
 */
#include <gtest/gtest.h>

#include "models/SnapshotLookup.h"

namespace {

using SnapshotLookup::PortRow;
using SnapshotLookup::ProcessRow;

// Regular rows stand beside irregular ones on purpose: a path that contains the separator, numbers
// with a plus sign, rows with too few cells, a pid that is not a number, and notes in brackets.
// The row counts and expected values below depend on this text, so a change here has to be carried
// into them.
const QString kSnapshot = QString::fromUtf8(
    "MACHINE SNAPSHOT \u2014 collected by Quorvane at 2025-03-14T09:26:53Z\n"
    "\n"
    "SYSTEM\n"
    "Listening ports: 3\n"
    "\n"
    "TOP PROCESSES BY CPU (2 of 9)\n"
    "pid | ppid | user | cpu% | memory | started | signature | team | path\n"
    "501 | 1 | you | 12.5 | 1.2 GiB | 2025-03-14T08:01:10Z | Developer ID | T1 | ~/a | b/Editor\n"
    "+88 | 1 | root | \u2014 | \u2014 | 2025-03-14T07:59:58Z | unknown | none | unknown\n"
    "77 | 1 | root | 1.0 | 1 KB | 2025-03-14T07:59:58Z | unknown | none\n"
    "\n"
    "TOP PROCESSES BY MEMORY (2 of 9, largest first; those already listed by CPU are not repeated)\n"
    "pid | ppid | user | cpu% | memory | started | signature | team | path\n"
    "42 | 1 | bob | 0.0 | 3 GB | 2025-03-14T07:00:00Z | Unsigned | none | /opt/big\n"
    "(memory ranking, largest first: pid 42 3 GB, pid 7 1 GB)\n"
    "(7 further processes not listed)\n"
    "\n"
    "LISTENING PORTS (4 of 4)\n"
    "port | proto | bind address | state | pid | process\n"
    "22 | TCP | 0.0.0.0 | LISTEN | x | sshd\n"
    "22 | TCP | :: | LISTEN | 301 | sshd\n"
    "53 | UDP | 127.0.0.53 | LISTEN | 9 | resolved | extra\n"
    "80 | TCP | 0.0.0.0 | LISTEN\n"
    "2024 | TCP | * | LISTEN | \u2014 | needs root (root)\n"
    "+443 | TCP | * | LISTEN | 12 | web");

// Both process sections are searched: pid 42 is listed only under memory. A row needs nine cells,
// of which the parent pid, start time and team are not returned.
TEST(SnapshotLookupTest, ProcessRows) {
  struct Case {
    qint32 pid;
    std::optional<ProcessRow> expected;
  };
  // The row of pid 501 splits into ten cells because its path contains the separator. The cells
  // from the ninth on are joined again, which restores ~/a | b/Editor. A dash for cpu or memory is
  // kept as text.
  const Case cases[] = {
      {501, ProcessRow{501, QStringLiteral("you"), QStringLiteral("12.5"), QStringLiteral("1.2 GiB"),
                       QStringLiteral("Developer ID"), QStringLiteral("~/a | b/Editor")}},
      {88, ProcessRow{88, QStringLiteral("root"), QStringLiteral("\u2014"), QStringLiteral("\u2014"),
                      QStringLiteral("unknown"), QStringLiteral("unknown")}},
      {42, ProcessRow{42, QStringLiteral("bob"), QStringLiteral("0.0"), QStringLiteral("3 GB"),
                      QStringLiteral("Unsigned"), QStringLiteral("/opt/big")}},
      {77, std::nullopt},  // eight cells
      {7, std::nullopt},   // only in the ranking note
      {1, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(SnapshotLookup::process(c.pid, kSnapshot), c.expected) << c.pid;
}

// A port row needs six cells. The process name comes last and takes up whatever follows, so the
// seven cells of port 53 give the name "resolved | extra".
TEST(SnapshotLookupTest, PortRows) {
  struct Case {
    quint16 port;
    // The pid inside the row is optional as well: a dash there gives a row without a pid, whereas
    // other text that is not a number rejects the row.
    std::optional<PortRow> expected;
  };
  const Case cases[] = {
      // The first row's pid is not a number: the next row of the same port answers.
      {22, PortRow{22, QStringLiteral("TCP"), QStringLiteral("::"), QStringLiteral("LISTEN"), 301,
                   QStringLiteral("sshd")}},
      {53, PortRow{53, QStringLiteral("UDP"), QStringLiteral("127.0.0.53"), QStringLiteral("LISTEN"), 9,
                   QStringLiteral("resolved | extra")}},
      {443, PortRow{443, QStringLiteral("TCP"), QStringLiteral("*"), QStringLiteral("LISTEN"), 12,
                    QStringLiteral("web")}},
      {80, std::nullopt},  // five cells
      // A listener no listed process holds: no pid, not pid 0.
      {2024, PortRow{2024, QStringLiteral("TCP"), QStringLiteral("*"), QStringLiteral("LISTEN"), std::nullopt,
                     QStringLiteral("needs root (root)")}},
      {8080, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(SnapshotLookup::port(c.port, kSnapshot), c.expected) << c.port;
}

TEST(SnapshotLookupTest, SectionsAndOddTexts) {
  // The wanted title is only the beginning of the line, as the counts in brackets after it vary.
  // The ranking notes below the row start with a bracket and are not rows.
  EXPECT_EQ(SnapshotLookup::rows(kSnapshot, QStringLiteral("TOP PROCESSES BY MEMORY")),
            (QList<QStringList>{QString::fromUtf8("42 | 1 | bob | 0.0 | 3 GB | 2025-03-14T07:00:00Z | Unsigned | none | "
                                                  "/opt/big")
                                    .split(QStringLiteral(" | "))}));
  // The mixed-case system line is not the ports section; a section may run to the end.
  EXPECT_EQ(SnapshotLookup::rows(kSnapshot, QStringLiteral("LISTENING PORTS")).size(), 6);
  struct Case {
    const char* text;
    int rows;
  };
  // An empty line ends the section even where the column names should stand, so the third text has
  // no rows. A line of two spaces is not empty: it counts as a row and the section goes on, which
  // makes three in the fourth text.
  const Case cases[] = {
      {"", 0},
      {"LISTENING PORTS (1 of 1)", 0},
      {"LISTENING PORTS (1 of 1)\n\n22 | TCP | a | LISTEN | 1 | x", 0},
      {"LISTENING PORTS (1 of 1)\nport | proto\n22 | TCP | a | LISTEN | 1 | x\n  \n23 | TCP | a | LISTEN | 1 | y", 3},
      {"LISTENING PORTS (1 of 1)\nport | proto\n(note)\n22 | TCP | a | LISTEN | 1 | x\r", 1},
      {"TOP PROCESSES BY CPU (0 of 0)\nheader\n\nLISTENING PORTS (0 of 0)\nport", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SnapshotLookup::rows(QString::fromUtf8(c.text), QStringLiteral("LISTENING PORTS")).size(), c.rows)
        << c.text;
  // No processes section at all.
  EXPECT_EQ(SnapshotLookup::process(1, QStringLiteral("SYSTEM\nFindings: 0\n\nFINDINGS (0)\n(none)")), std::nullopt);
  // Numbers out of range or signed where they may not be.
  const QString odd = QStringLiteral(
      "LISTENING PORTS (3 of 3)\nh\n-22 | TCP | a | LISTEN | 1 | x\n65558 | TCP | a | LISTEN | 1 | x\n"
      "22 | TCP | a | LISTEN | 2147483648 | x\n22 | TCP | b | LISTEN | -4 | y");
  // The row with pid 2147483648 does not fit 32 bits and is skipped, so the next row for port 22
  // answers. A negative pid is accepted as a number, but the port -22 is not.
  EXPECT_EQ(SnapshotLookup::port(22, odd), (PortRow{22, QStringLiteral("TCP"), QStringLiteral("b"),
                                                    QStringLiteral("LISTEN"), -4, QStringLiteral("y")}));
  // Keeps the first five lines, which cuts off the row that answered above. The row with the
  // oversized pid is then the last one left for port 22, and it must not answer.
  EXPECT_EQ(SnapshotLookup::port(22, odd.section(QLatin1Char('\n'), 0, 4)), std::nullopt);
  // 65558 - 65536 is 22, the value that 65558 would take if it were cut to 16 bits. Only the rows
  // for -22 and 65558 remain in this text, so a result would mean that a port had wrapped or lost
  // its sign.
  EXPECT_EQ(SnapshotLookup::port(65558 - 65536, odd.section(QLatin1Char('\n'), 0, 3)), std::nullopt);
}

// The time must stand at the end of the title line, after the full phrase, and be given in UTC
// with a Z.
TEST(SnapshotLookupTest, CollectedAtReadsOnlyTheFirstLine) {
  EXPECT_EQ(SnapshotLookup::collectedAt(kSnapshot),
            std::optional<QDateTime>(QDateTime(QDate(2025, 3, 14), QTime(9, 26, 53), Qt::UTC)));
  // Each text breaks one condition: the phrase is missing, the time is missing, the month is 13,
  // an offset replaces the Z, a word stands for the time, or the title is on the second line.
  const char* const absent[] = {
      "",
      "MACHINE SNAPSHOT 2027-01-15T08:00:00Z",
      "MACHINE SNAPSHOT \u2014 collected by Quorvane at ",
      "MACHINE SNAPSHOT \u2014 collected by Quorvane at 2025-13-14T09:26:53Z",
      "MACHINE SNAPSHOT \u2014 collected by Quorvane at 2025-03-14T09:26:53+02:00",
      "MACHINE SNAPSHOT \u2014 collected by Quorvane at tomorrow",
      "SYSTEM\nMACHINE SNAPSHOT \u2014 collected by Quorvane at 2025-03-14T09:26:53Z",
  };
  for (const char* text : absent) EXPECT_EQ(SnapshotLookup::collectedAt(QString::fromUtf8(text)), std::nullopt) << text;
  // The title line is enough by itself, with no line break or sections after it.
  EXPECT_TRUE(SnapshotLookup::collectedAt(
      QStringLiteral("MACHINE SNAPSHOT \u2014 collected by Quorvane at 2025-03-14T09:26:53Z")));
}

}  // namespace
