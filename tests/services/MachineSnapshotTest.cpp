/*
 * Checks the plain-text machine snapshot: its exact layout, the order and limits of its lists, and
 * the cleaning of single cells. A test fills a World with made-up entries, picks sections, and
 * reads the result as one string or as lines, from which section() takes one block. SnapshotLookup
 * reads rows back from the same text, so the format written and the format parsed have to change
 * together. Tests share no World, but the default QLocale belongs to the whole process, and one
 * test changes it for a while.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>

#include "models/SnapshotLookup.h"
#include "services/MachineSnapshot.h"

namespace {

// Being quint64, these keep products such as 16 * GiB out of int arithmetic. Fractions multiply
// first: GiB * 118 / 10 is 11.8 GiB, while 118 / 10 * GiB would give 11.
constexpr quint64 KiB = 1024, MiB = KiB * 1024, GiB = MiB * 1024;

// With this owner the user alice is written as "you" and a leading /home/alice as "~". An entry
// that should come out unchanged needs another user and a path elsewhere.
const MachineSnapshot::Owner kOwner{QStringLiteral("/home/alice"), QStringLiteral("alice")};
// The flags stand for processes, ports, findings and launch items, in that order. The SYSTEM block
// has no flag and is written even when all four are false.
const SnapshotSections kNone{false, false, false, false};

// The Z at the end of the strings makes the result UTC, so the expected texts do not depend on the
// time zone of the machine running the tests.
QDateTime at(const char* iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate); }

// An empty cpu or rss means not measured, which is written as a dash and differs from a measured
// 0. No signature is set, so rows read "unknown | none" for origin and publisher. Keep ppid at 1:
// the round-trip test finds written rows by searching for the pid followed by " | 1 | ".
ProcessEntry process(qint32 pid, std::optional<double> cpu, std::optional<quint64> rss) {
  ProcessEntry p;
  p.pid = pid;
  p.ppid = 1;
  p.user = QStringLiteral("root");
  p.name = QStringLiteral("p%1").arg(pid);
  p.path = QStringLiteral("/usr/bin/p%1").arg(pid);
  p.startTime = at("2025-03-14T07:00:00Z");
  p.cpu = cpu;
  p.rss = rss;
  return p;
}

// isListening decides whether an entry is counted and listed. Tests clear it to get a connection
// that must stay out of the port list.
PortEntry listener(quint16 port, qint32 pid, const QString& name = QStringLiteral("svc")) {
  PortEntry e;
  e.pid = pid;
  e.processName = name;
  e.proto = QStringLiteral("TCP");
  e.localAddress = QStringLiteral("0.0.0.0");
  e.localPort = port;
  e.state = QStringLiteral("LISTEN");
  e.isListening = true;
  return e;
}

// The input of one snapshot, with defaults that describe an idle, empty machine. Tests set just
// the fields they check.
struct World {
  QList<ProcessEntry> processes;
  QList<PortEntry> ports;
  QList<Finding> findings;
  CPUSnapshot cpu;
  MemorySnapshot memory;
  DiskSnapshot disk;
  // Fixed, because the first line of the snapshot contains it and the example is compared byte for
  // byte.
  QDateTime now = at("2025-03-14T09:26:53Z");
  QList<LaunchItem> launchItems;

  QString build(const SnapshotSections& sections) const {
    return MachineSnapshot::build(processes, ports, findings, cpu, memory, disk, now, sections, launchItems, kOwner);
  }
  // split() keeps empty strings, and the tests need them: an empty line is what separates two
  // sections.
  QStringList lines(const SnapshotSections& sections) const { return build(sections).split(QLatin1Char('\n')); }
};

// The lines from the one beginning with `title` to the next empty line.
QStringList section(const QStringList& lines, const QString& title) {
  QStringList out;
  // The prefix match is case-sensitive, so "FINDINGS" passes over the line "Findings: 0" in the
  // SYSTEM block. Without a match the result is empty, and callers that take first() or last()
  // rely on the section being there.
  qsizetype i = 0;
  while (i < lines.size() && !lines.at(i).startsWith(title)) ++i;
  for (; i < lines.size() && !lines.at(i).isEmpty(); ++i) out.append(lines.at(i));
  return out;
}

// Holds no state and only groups the tests. Each test builds its own World.
class MachineSnapshotTest : public ::testing::Test {};

// Pins the whole format at once: dashes for missing numbers, "unknown" for a missing path, "+"
// after a partial thread count, and no launch items because their flag is false.
TEST_F(MachineSnapshotTest, ExampleByteForByte) {
  World w;
  w.cpu.user = 13.47;
  w.cpu.system = 10.0;
  w.cpu.loadAverage = {2.15, 1.98, 1.87};
  w.cpu.threads = 2214;
  w.cpu.threadsArePartial = true;
  w.memory.physical = 16 * GiB;
  w.memory.appMemory = 10 * GiB;
  w.memory.wired = GiB;
  w.memory.compressed = GiB * 8 / 10;
  w.memory.used = GiB * 118 / 10;
  w.memory.swapUsed = GiB * 3 / 2;
  w.disk.bytesReadPerSecond = 1.2 * MiB;
  w.disk.bytesWrittenPerSecond = 356 * KiB;

  ProcessEntry editor = process(501, 12.5, GiB * 3 / 2);
  editor.user = QStringLiteral("alice");
  editor.path = QStringLiteral("/home/alice/Applications/Editor.app/Contents/MacOS/Editor");
  editor.startTime = at("2025-03-14T08:01:10Z");
  editor.signature = SignatureInfo{SigningKind::developerID, QStringLiteral("com.example.editor"),
                                   QStringLiteral("TEAM000001"), {}, false, false, std::nullopt, std::nullopt, std::nullopt, {}, {}};
  // Neither cpu nor memory was measured. It therefore comes after the editor in the CPU list and
  // is left out of the memory count, which reads 1 of 2.
  ProcessEntry daemon = process(88, std::nullopt, std::nullopt);
  daemon.path.reset();
  daemon.startTime = at("2025-03-14T07:59:58Z");
  w.processes = {editor, daemon};

  // An established connection placed before the listener. It must not appear, so the counts stay
  // at 1 and "1 of 1".
  PortEntry connected = listener(5001, 501, QStringLiteral("Editor"));
  connected.isListening = false;
  connected.state = QStringLiteral("ESTABLISHED");
  PortEntry open = listener(5000, 501, QStringLiteral("Editor"));
  open.localAddress = QStringLiteral("127.0.0.1");
  w.ports = {connected, open};

  // The editor is the only process with memory and already stands in the CPU list. The memory
  // section thus has no row for it, only the ranking line that names its pid and size.
  const QString expected = QString::fromUtf8(
      "MACHINE SNAPSHOT \u2014 collected by Quorvane at 2025-03-14T09:26:53Z\n"
      "\n"
      "SYSTEM\n"
      "CPU busy: 23.47 %\n"
      "Load average: 2.15 1.98 1.87\n"
      "Threads: 2214+\n"
      "Memory pressure: Normal\n"
      "Memory used: 11.8 GiB of 16 GiB\n"
      "Swap used: 1.5 GiB\n"
      "Disk read/s: 1.2 MiB/s\n"
      "Disk write/s: 356 KiB/s\n"
      "Processes running: 2\n"
      "Listening ports: 1\n"
      "Findings: 0\n"
      "\n"
      "TOP PROCESSES BY CPU (2 of 2)\n"
      "pid | ppid | user | cpu% | memory | started | origin | publisher | path\n"
      "501 | 1 | you | 12.5 | 1.5 GiB | 2025-03-14T08:01:10Z | Developer ID | TEAM000001 | "
      "~/Applications/Editor.app/Contents/MacOS/Editor\n"
      "88 | 1 | root | \u2014 | \u2014 | 2025-03-14T07:59:58Z | unknown | none | unknown\n"
      "\n"
      "TOP PROCESSES BY MEMORY (1 of 2, largest first; those already listed by CPU are not repeated)\n"
      "pid | ppid | user | cpu% | memory | started | origin | publisher | path\n"
      "(memory ranking, largest first: pid 501 1.5 GiB)\n"
      "\n"
      "LISTENING PORTS (1 of 1)\n"
      "port | proto | bind address | state | pid | process\n"
      "5000 | TCP | 127.0.0.1 | LISTEN | 501 | Editor\n"
      "\n"
      "FINDINGS (0)\n"
      "(none)");
  EXPECT_EQ(w.build(SnapshotSections{true, true, true, false}), expected);
  // The answer's cards read the time back from the first line.
  EXPECT_EQ(SnapshotLookup::collectedAt(expected), std::optional<QDateTime>(w.now));
}

TEST_F(MachineSnapshotTest, SectionCombinations) {
  World w;
  w.cpu.loadAverage = {};
  w.cpu.threadsArePartial = false;
  // 90 + 30 would be 120, and the expected line shows the sum capped at 100.00 %.
  w.cpu.user = 90;
  w.cpu.system = 30;
  const QStringList none = w.lines(kNone);
  EXPECT_EQ(none.last(), QStringLiteral("Findings: 0"));
  EXPECT_EQ(none.at(3), QStringLiteral("CPU busy: 100.00 %"));
  // With no load values the label keeps its trailing space.
  EXPECT_EQ(none.at(4), QStringLiteral("Load average: "));
  EXPECT_EQ(none.at(5), QStringLiteral("Threads: 0"));

  struct Case {
    SnapshotSections sections;
    QStringList titles;  // the lines after each empty line, in order
  };
  const QString cpu = QStringLiteral("TOP PROCESSES BY CPU (0 of 0)");
  const QString memory = QStringLiteral(
      "TOP PROCESSES BY MEMORY (0 of 0, largest first; those already listed by CPU are not repeated)");
  const QString ports = QStringLiteral("LISTENING PORTS (0 of 0)");
  const QString findings = QStringLiteral("FINDINGS (0)");
  const QString launch = QStringLiteral("LAUNCH ITEMS (0 of 0)");
  const Case cases[] = {
      {{true, false, false, false}, {cpu, memory}},
      {{false, true, false, false}, {ports}},
      {{false, false, true, false}, {findings}},
      {{false, false, false, true}, {launch}},
      {{true, true, true, true}, {cpu, memory, ports, findings, launch}},
      {{false, true, false, true}, {ports, launch}},
  };
  for (const Case& c : cases) {
    const QStringList lines = w.lines(c.sections);
    QStringList titles;
    // Starts at 2 to skip the empty line between the first line and SYSTEM. The bound i + 1 keeps
    // the look at the following line inside the list.
    for (qsizetype i = 2; i + 1 < lines.size(); ++i)
      if (lines.at(i).isEmpty()) titles.append(lines.at(i + 1));
    EXPECT_EQ(titles, c.titles) << titles.join(QLatin1Char('/')).toStdString();
    EXPECT_FALSE(lines.last().isEmpty());
    for (qsizetype i = 1; i < lines.size(); ++i)  // never two empty lines in a row
      EXPECT_FALSE(lines.at(i).isEmpty() && lines.at(i - 1).isEmpty());
  }
  // No processes: each title is followed by its header and nothing else.
  const QStringList empty = w.lines({true, false, false, false});
  EXPECT_EQ(section(empty, QStringLiteral("TOP PROCESSES BY CPU")).size(), 2);
  EXPECT_EQ(section(empty, QStringLiteral("TOP PROCESSES BY MEMORY")).size(), 2);
  // An empty findings or launch item section has a placeholder straight after its title, without
  // the column header that the process sections keep.
  EXPECT_EQ(section(w.lines({false, false, true, false}), QStringLiteral("FINDINGS")),
            (QStringList{findings, QStringLiteral("(none)")}));
  EXPECT_EQ(section(w.lines({false, false, false, true}), QStringLiteral("LAUNCH ITEMS")),
            (QStringList{launch, QStringLiteral("(none scanned yet: open the Launch tab once to scan them)")}));
}

TEST_F(MachineSnapshotTest, ProcessRowLimitsAndTheMemoryOverlap) {
  struct Case {
    int count;
    int memoryCount;  // the first ones by pid carry memory
    int cpuRows, memoryRows, further;
    QString cpuTitle, memoryTitle;
  };
  // The CPU list holds 40 rows and the memory ranking 25. With 66 processes the CPU list takes
  // pids 27 to 66 and memory adds 1 to 25, leaving pid 26. With 67 it takes 28 to 67, and pid 26
  // has memory but ranks below the first 25, so 26 and 27 are left. The comma in "(25 of 66," is
  // there because the memory title goes on after the counts.
  const Case cases[] = {
      {40, 0, 40, 0, 0, QStringLiteral("(40 of 40)"), QStringLiteral("(0 of 40,")},
      {41, 0, 40, 0, 1, QStringLiteral("(40 of 41)"), QStringLiteral("(0 of 41,")},
      // Memory on processes that are not in the CPU list: 25 rows of 66 leave 1 unlisted.
      {66, 25, 40, 25, 1, QStringLiteral("(40 of 66)"), QStringLiteral("(25 of 66,")},
      {67, 26, 40, 25, 2, QStringLiteral("(40 of 67)"), QStringLiteral("(25 of 67,")},
  };
  for (const Case& c : cases) {
    World w;
    // The busiest are the highest pids; memory sits on the lowest pids, largest on pid 1.
    for (int pid = 1; pid <= c.count; ++pid)
      w.processes.append(process(pid, double(pid), pid <= c.memoryCount ? std::optional<quint64>((1000 - pid) * MiB)
                                                                         : std::optional<quint64>(0)));
    const QStringList lines = w.lines({true, false, false, false});
    const QStringList cpu = section(lines, QStringLiteral("TOP PROCESSES BY CPU"));
    const QStringList memory = section(lines, QStringLiteral("TOP PROCESSES BY MEMORY"));
    EXPECT_TRUE(cpu.first().endsWith(c.cpuTitle)) << cpu.first().toStdString();
    EXPECT_TRUE(memory.first().contains(c.memoryTitle)) << memory.first().toStdString();
    EXPECT_EQ(cpu.size() - 2, c.cpuRows);
    EXPECT_TRUE(cpu.at(2).startsWith(QStringLiteral("%1 | ").arg(c.count)));  // busiest first
    qsizetype rows = 0;
    // Skips the title and header, then leaves out lines in parentheses, which are the ranking and
    // the count of unlisted processes rather than rows.
    for (const QString& line : memory.mid(2)) rows += line.startsWith(QLatin1Char('(')) ? 0 : 1;
    EXPECT_EQ(rows, c.memoryRows);
    const QString note = QStringLiteral("(%1 further processes not listed)").arg(c.further);
    // Checks both directions: the note is the last line when something was left out, and "(0
    // further processes not listed)" is never written.
    EXPECT_EQ(memory.last() == note, c.further > 0) << memory.last().toStdString();
  }
}

TEST_F(MachineSnapshotTest, MemoryRankingOverlapsTheCPUList) {
  World w;
  // 100 processes, all with memory; by CPU the highest pids lead (61..100); by memory pids
  // 91..100 and 1..15 are the 25 largest, so 10 of them are already listed by CPU.
  for (int pid = 1; pid <= 100; ++pid) {
    // A few KiB for pids 16 to 90, far below the MiB values of the others, so none of them can
    // enter the ranking.
    quint64 rss = pid * KiB;
    if (pid > 90) rss = (2000 + pid) * MiB;
    else if (pid <= 15) rss = (1000 - pid) * MiB;
    w.processes.append(process(pid, double(pid), rss));
  }
  const QStringList memory = section(w.lines({true, false, false, false}), QStringLiteral("TOP PROCESSES BY MEMORY"));
  EXPECT_TRUE(memory.first().startsWith(QStringLiteral("TOP PROCESSES BY MEMORY (25 of 100,")));
  // Title and header, 15 rows for the pids not in the CPU list, then the ranking line and the
  // note.
  EXPECT_EQ(memory.size(), 2 + 15 + 2);
  // Pid 1 has 999 MiB, the most among processes the CPU list left out, so it leads the rows even
  // though pid 100 leads the ranking.
  EXPECT_TRUE(memory.at(2).startsWith(QStringLiteral("1 | ")));
  const QString ranking = memory.at(memory.size() - 2);
  EXPECT_TRUE(ranking.startsWith(QStringLiteral("(memory ranking, largest first: pid 100 ")));
  EXPECT_EQ(ranking.count(QStringLiteral("pid ")), 25);
  // 100 processes less 40 CPU rows and 15 memory rows.
  EXPECT_EQ(memory.last(), QStringLiteral("(45 further processes not listed)"));
}

TEST_F(MachineSnapshotTest, CPUOrderMemoryCellsAndOwner) {
  World w;
  // Measured zeros: cpu 0.0 sorts before a missing value and memory reads "0 bytes" in the row,
  // yet a process with no memory in use is not ranked, so pid 5 is absent from the ranking line.
  ProcessEntry idle = process(5, 0.0, 0);
  ProcessEntry unsampled = process(2, std::nullopt, 4 * KiB);
  ProcessEntry busy = process(9, 2.0, 8 * KiB);
  ProcessEntry same = process(3, 2.0, 8 * KiB);
  same.user = QStringLiteral("alice");
  busy.user = QStringLiteral("bob|x");
  w.processes = {unsampled, idle, busy, same};
  const QStringList cpu = section(w.lines({true, false, false, false}), QStringLiteral("TOP PROCESSES BY CPU"));
  ASSERT_EQ(cpu.size(), 6);
  EXPECT_TRUE(cpu.at(2).startsWith(QStringLiteral("3 | 1 | you | 2.0 | 8 KiB |")));  // equal cpu: lower pid first
  EXPECT_TRUE(cpu.at(3).startsWith(QStringLiteral("9 | 1 | bob/x | 2.0 |")));
  EXPECT_TRUE(cpu.at(4).startsWith(QStringLiteral("5 | 1 | root | 0.0 | 0 bytes |")));
  EXPECT_TRUE(cpu.at(5).startsWith(QStringLiteral("2 | 1 | root | \u2014 | 4 KiB |")));
  const QStringList memory = section(w.lines({true, false, false, false}), QStringLiteral("TOP PROCESSES BY MEMORY"));
  // All four processes are in the CPU list, so the ranking is the last line. Pids 3 and 9 tie at 8
  // KiB, and the lower pid comes first.
  EXPECT_EQ(memory.last(), QStringLiteral("(memory ranking, largest first: pid 3 8 KiB, pid 9 8 KiB, pid 2 4 KiB)"));
  // One and two decimals as printf writes them, whatever the locale: exact ties go to even.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  // German would write 0,2 and group 1234.5 with a separator, so a number formatted through the
  // default locale fails here. 0.25 and 0.125 are exact in binary and thus true ties: they become
  // 0.2 and 0.12. 1.005 is no tie, since its double lies just below, and gives 1.00.
  w.processes = {process(1, 0.25, std::nullopt), process(2, 1234.5, std::nullopt)};
  w.cpu.user = 0.125;
  w.cpu.system = 0;
  w.cpu.loadAverage = {1.005, 12.5};
  const QStringList lines = w.lines({true, false, false, false});
  // Ends the German default before the checks, since later tests in the same process would
  // otherwise inherit it.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_EQ(lines.at(3), QStringLiteral("CPU busy: 0.12 %"));
  EXPECT_EQ(lines.at(4), QStringLiteral("Load average: 1.00 12.50"));
  EXPECT_TRUE(lines.contains(QStringLiteral("2 | 1 | root | 1234.5 | \u2014 | 2025-03-14T07:00:00Z | unknown | none | /usr/bin/p2")));
  EXPECT_TRUE(lines.contains(QStringLiteral("1 | 1 | root | 0.2 | \u2014 | 2025-03-14T07:00:00Z | unknown | none | /usr/bin/p1")));
}

TEST_F(MachineSnapshotTest, ListenerLimit) {
  for (const int count : {80, 81}) {
    World w;
    // Added from the highest port down, so row 1001 comes first only if the list is sorted by
    // port.
    for (int i = count; i >= 1; --i) w.ports.append(listener(quint16(1000 + i), i));
    // Port 1 would sort ahead of the listeners and raise the count if connections were not
    // filtered out.
    PortEntry connected = listener(1, 1);
    connected.isListening = false;
    w.ports.append(connected);
    const QStringList lines = w.lines({false, true, false, false});
    EXPECT_TRUE(lines.contains(QStringLiteral("Listening ports: %1").arg(count)));
    const QStringList ports = section(lines, QStringLiteral("LISTENING PORTS"));
    EXPECT_EQ(ports.first(), QStringLiteral("LISTENING PORTS (80 of %1)").arg(count));
    EXPECT_EQ(ports.at(2), QStringLiteral("1001 | TCP | 0.0.0.0 | LISTEN | 1 | svc"));
    EXPECT_EQ(ports.size(), 2 + 80 + (count > 80 ? 1 : 0));
    if (count > 80) {
      EXPECT_EQ(ports.last(), QStringLiteral("(1 further listening ports not listed)"));
    }
  }
  // Same port: lower pid first.
  World w;
  w.ports = {listener(22, 9), listener(22, 4)};
  const QStringList ports = section(w.lines({false, true, false, false}), QStringLiteral("LISTENING PORTS"));
  EXPECT_TRUE(ports.at(2).endsWith(QStringLiteral("| 4 | svc")));
}

TEST_F(MachineSnapshotTest, FindingsAndLaunchItems) {
  World w;
  Finding f;
  f.rule = FindingRule::unsignedExposed;
  f.subtitle = QStringLiteral("listens on\n0.0.0.0:80");
  // Copies f, so the rule and the subtitle have to be replaced. The override then takes the place
  // of the rule's own title, while the severity still follows the rule.
  Finding g = f;
  g.rule = FindingRule::noHardenedRuntime;
  g.titleOverride = QStringLiteral("Custom | title");
  g.subtitle = QStringLiteral("x");
  w.findings = {f, g};
  const QStringList findings = section(w.lines({false, false, true, false}), QStringLiteral("FINDINGS"));
  // Cells are cleaned here too: the newline in the subtitle becomes a space and the bar in the
  // title a slash, or the row would break into more lines or columns.
  EXPECT_EQ(findings, (QStringList{QStringLiteral("FINDINGS (2)"), QStringLiteral("severity | rule | detail"),
                                   QStringLiteral("critical | ") + title(FindingRule::unsignedExposed) +
                                       QStringLiteral(" | listens on 0.0.0.0:80"),
                                   QStringLiteral("low | Custom / title | x")}));

  for (const int count : {60, 61}) {
    World world;
    for (int i = 0; i < count; ++i) {
      LaunchItem item;
      // Padded to three digits, so that text order and number order agree.
      item.label = QStringLiteral("org.item.%1").arg(i, 3, 10, QLatin1Char('0'));
      world.launchItems.append(item);
    }
    const QStringList items = section(world.lines({false, false, false, true}), QStringLiteral("LAUNCH ITEMS"));
    EXPECT_EQ(items.first(), QStringLiteral("LAUNCH ITEMS (60 of %1)").arg(count));
    EXPECT_EQ(items.size(), 2 + 60 + (count > 60 ? 1 : 0));
    if (count > 60) {
      EXPECT_EQ(items.last(), QStringLiteral("(1 further launch items not listed)"));
    }
  }

  World world;
  LaunchItem lower, upper, running, composed, decomposed;
  lower.label = QStringLiteral("b.lower");
  upper.label = QStringLiteral("B.upper");
  upper.kind = LaunchItemKind::daemon;
  upper.program = QStringLiteral("/usr/sbin/upper");
  upper.isLoaded = true;
  running.label = QStringLiteral("a.running");
  running.isLoaded = true;
  running.pid = 812;
  composed.label = QString::fromUtf8("\xC3\xA9.x");  // é, then its decomposed twin keeps its place
  composed.program = QStringLiteral("/first");
  decomposed.label = QString::fromUtf8("e\xCC\x81.x");
  decomposed.program = QStringLiteral("/second");
  // Deliberately out of order. B.upper must come before a.running, which rules out an order that
  // ignores case.
  world.launchItems = {lower, decomposed, upper, running, composed};
  const QStringList items = section(world.lines({false, false, false, true}), QStringLiteral("LAUNCH ITEMS"));
  // An item without a program reads "unknown". Loaded and running are separate: B.upper is loaded
  // but has no pid, so it reads "yes | no". mid(1) drops the title line.
  EXPECT_EQ(items.mid(1), (QStringList{
                              QStringLiteral("label | type | program | loaded | running"),
                              QStringLiteral("B.upper | daemon | /usr/sbin/upper | yes | no"),
                              QStringLiteral("a.running | agent | unknown | yes | pid 812"),
                              QStringLiteral("b.lower | agent | unknown | no | no"),
                              QString::fromUtf8("e\xCC\x81.x | agent | /second | no | no"),
                              QString::fromUtf8("\xC3\xA9.x | agent | /first | no | no"),
                          }));
}

TEST_F(MachineSnapshotTest, CellCleaning) {
  const QString flag = QString::fromUtf8("\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7");  // two scalars, one character
  const QString accent = QString::fromUtf8("e\xCC\x81");
  // The home folder is shortened only where it matches whole path parts at the start: /rootkit and
  // /opt/root/x stay as they are. A trailing slash on home makes no difference, and a home of "/"
  // or an empty one shortens nothing.
  struct Case {
    QString input;
    QString home;
    QString expected;
  };
  // The limit is 200 visible characters, with the ellipsis added after them. 200 flags are 800
  // code units and still pass whole, and 199 letters with two accented ones keep the first accent
  // complete. Some literals are split in two because a hex escape takes in all hex digits that
  // follow, so "\xA8b" would swallow the b.
  const Case cases[] = {
      {QStringLiteral("a|b"), {}, QStringLiteral("a/b")},
      {QStringLiteral("[[pid:1]]"), {}, QStringLiteral("[ [pid:1] ]")},
      {QStringLiteral("[[[x]]]"), {}, QStringLiteral("[ [[x] ]]")},
      {QStringLiteral("a\tb\nc\rd"), {}, QStringLiteral("a b c d")},
      {QString::fromUtf8("a\xE2\x80\xA8" "b\xE2\x80\xA9" "c\xC2\x85" "d"), {}, QStringLiteral("a b c d")},
      {QString::fromUtf8("x\xE2\x80\xAEy"), {}, QStringLiteral("x y")},  // bidi override (Cf)
      {QStringLiteral("/root/bin/x"), QStringLiteral("/root"), QStringLiteral("~/bin/x")},
      {QStringLiteral("/root"), QStringLiteral("/root"), QStringLiteral("~")},
      {QStringLiteral("/rootkit/bin/x"), QStringLiteral("/root"), QStringLiteral("/rootkit/bin/x")},
      {QStringLiteral("/opt/root/x"), QStringLiteral("/root"), QStringLiteral("/opt/root/x")},
      {QStringLiteral("/home/a/x"), QStringLiteral("/home/a/"), QStringLiteral("~/x")},
      {QStringLiteral("/x"), QStringLiteral("/"), QStringLiteral("/x")},
      {QStringLiteral("/x"), QString(), QStringLiteral("/x")},
      {QString(200, QLatin1Char('a')), {}, QString(200, QLatin1Char('a'))},
      {QString(201, QLatin1Char('a')), {}, QString(200, QLatin1Char('a')) + QStringLiteral("\u2026")},
      {QString(250, QLatin1Char('a')), {}, QString(200, QLatin1Char('a')) + QStringLiteral("\u2026")},
      {flag.repeated(200), {}, flag.repeated(200)},
      {flag.repeated(201), {}, flag.repeated(200) + QStringLiteral("\u2026")},
      {QString(199, QLatin1Char('a')) + accent + accent, {}, QString(199, QLatin1Char('a')) + accent +
                                                              QStringLiteral("\u2026")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MachineSnapshot::cell(c.input, c.home), c.expected) << c.input.left(40).toStdString();
}

// Every row the snapshot writes reads back with the same fields, whatever the names hold.
TEST_F(MachineSnapshotTest, EveryWrittenRowIsFoundAgain) {
  // A fixed seed gives the same numbers on each run, so a failing round can be repeated.
  QRandomGenerator random(18);
  // Pieces that could be mistaken for the format itself: column bars, line breaks, double
  // brackets, the parenthesis that opens a note, the home path and the dash for a missing value.
  const QStringList pieces{QStringLiteral("a"), QStringLiteral(" | "), QStringLiteral("|"), QStringLiteral("\n"),
                           QStringLiteral("[["), QStringLiteral("]]"), QStringLiteral("("), QStringLiteral(" "),
                           QString::fromUtf8("\xE2\x80\xA8"), QStringLiteral("/home/alice"), QStringLiteral("\u2014")};
  // Joins 0 to 5 pieces, so an empty name is among the inputs.
  const auto noise = [&] {
    QString text;
    for (int i = random.bounded(0, 6); i > 0; --i) text += pieces.at(random.bounded(pieces.size()));
    return text;
  };
  for (int round = 0; round < 30; ++round) {
    World w;
    const int count = random.bounded(1, 90);
    for (int i = 0; i < count; ++i) {
      // Steps of 7 keep the pids distinct, so a lookup by pid has one right answer. Ports are
      // drawn freely and may repeat.
      const qint32 pid = 100 + i * 7;
      ProcessEntry p = process(pid, random.bounded(4) == 0 ? std::nullopt : std::optional<double>(random.bounded(50)),
                               random.bounded(5) == 0 ? std::nullopt
                                                      : std::optional<quint64>(random.bounded(1000) * MiB));
      p.user = random.bounded(3) == 0 ? QStringLiteral("alice") : noise();
      if (random.bounded(4) == 0) p.path.reset();
      else p.path = QStringLiteral("/home/alice/") + noise();
      w.processes.append(p);
      if (random.bounded(3) == 0) {
        PortEntry port = listener(quint16(1 + random.bounded(60000)), pid, noise());
        port.localAddress = noise();
        w.ports.append(port);
      }
    }
    const QString text = w.build({true, true, true, false});
    // The reader must return as many rows as were written: up to 40 by CPU, plus the memory lines
    // that begin with a digit. The header and the notes in parentheses do not, so they are not
    // counted.
    const QList<QStringList> rows = SnapshotLookup::rows(text, QStringLiteral("TOP PROCESSES BY CPU")) +
                                    SnapshotLookup::rows(text, QStringLiteral("TOP PROCESSES BY MEMORY"));
    EXPECT_EQ(rows.size(), std::min(count, 40) +
                               int(section(text.split(QLatin1Char('\n')), QStringLiteral("TOP PROCESSES BY MEMORY"))
                                       .filter(QRegularExpression(QStringLiteral("^\\d")))
                                       .size()));
    for (const ProcessEntry& p : w.processes) {
      const auto row = SnapshotLookup::process(p.pid, text);
      // The leading newline ties the match to the start of a line. No piece of noise holds a
      // digit, so a name cannot imitate a row. Processes beyond both limits are not written, and
      // the lookup must then find nothing.
      const bool written = text.contains(QStringLiteral("\n%1 | 1 | ").arg(p.pid));
      ASSERT_EQ(row.has_value(), written) << p.pid;
      if (!row) continue;
      // The row holds cleaned text, so it is compared with cell() of the input and not with the
      // raw name.
      EXPECT_EQ(row->user, p.user == kOwner.loginName ? QStringLiteral("you") : MachineSnapshot::cell(p.user, kOwner.home));
      EXPECT_EQ(row->cpu, p.cpu ? QString::number(*p.cpu, 'f', 1) : QStringLiteral("\u2014"));
      EXPECT_EQ(row->signature, QStringLiteral("unknown"));
      EXPECT_EQ(row->path, p.path ? MachineSnapshot::cell(*p.path, kOwner.home) : QStringLiteral("unknown"));
    }
    QList<PortEntry> sorted = w.ports;
    // Repeats the order of the written list, port first and then pid, to know which 80 listeners
    // are in it.
    std::stable_sort(sorted.begin(), sorted.end(), [](const PortEntry& a, const PortEntry& b) {
      return a.localPort != b.localPort ? a.localPort < b.localPort : a.pid < b.pid;
    });
    for (const PortEntry& p : sorted.mid(0, 80)) {
      const auto row = SnapshotLookup::port(p.localPort, text);
      ASSERT_TRUE(row.has_value());
      // When two listeners share a port the lookup returns the upper row, so the expected values
      // come from the first entry with that port, not from p.
      const PortEntry& first = *std::find_if(sorted.begin(), sorted.end(),
                                             [&](const PortEntry& e) { return e.localPort == p.localPort; });
      EXPECT_EQ(*row, (SnapshotLookup::PortRow{p.localPort, QStringLiteral("TCP"),
                                               MachineSnapshot::cell(first.localAddress, kOwner.home),
                                               QStringLiteral("LISTEN"), first.pid,
                                               MachineSnapshot::cell(first.processName, kOwner.home)}));
    }
  }
}

}  // namespace

// A listener whose owner is hidden is named by its owner word and its user, and counted.
TEST_F(MachineSnapshotTest, HiddenListenersAreNamed) {
  World w;
  // The hidden entries have no pid to show, so a dash takes its place, and the process column
  // holds the owner word with the user in parentheses. The two differ in the values after the
  // socket: 0 and true give "needs root", 1000 and false give "no process".
  w.ports = {listener(22, 4),
             PortEntry::hidden({SocketInfo{0, QStringLiteral("TCP"), QStringLiteral("*"), 2024, QStringLiteral("*"), 0,
                                           QStringLiteral("LISTEN"), true},
                                0, true},
                               QStringLiteral("root")),
             PortEntry::hidden({SocketInfo{0, QStringLiteral("UDP"), QStringLiteral("*"), 4000, QStringLiteral("*"), 0,
                                           QStringLiteral("BOUND"), true},
                                1000, false},
                               QStringLiteral("bob"))};
  const QStringList lines = w.lines({false, true, false, false});
  // The bound UDP socket counts as listening along with the two TCP ones.
  EXPECT_TRUE(lines.contains(QStringLiteral("Listening ports: 3")));
  const QStringList ports = section(lines, QStringLiteral("LISTENING PORTS"));
  // Title, header and three rows. This must hold before the rows at 3 and 4 are read.
  ASSERT_EQ(ports.size(), 5);
  EXPECT_EQ(ports.at(3), QStringLiteral("2024 | TCP | * | LISTEN | \u2014 | needs root (root)"));
  EXPECT_EQ(ports.at(4), QStringLiteral("4000 | UDP | * | BOUND | \u2014 | no process (bob)"));
}
