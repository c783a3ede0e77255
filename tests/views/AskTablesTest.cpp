/*
 * Checks the two tables an answer can hold, one of processes by pid and one of ports by number. A
 * test starts a harness on a scripted machine, then either asks the static row() for the cells of
 * one id or builds a table widget from the harness's context and reads or clicks its rows. The
 * cells come from three sources in turn: the live store, then the text of a snapshot, then dashes.
 * The harness is started before a context is taken or a row is asked for.
 */
#include <QLabel>
#include <QTest>

#include "views/ask/AskCell.h"
#include "views/ask/AskCompactTable.h"
#include "views/ask/AskPortsTable.h"
#include "views/ask/AskProcessesTable.h"
#include "views/ask/AskRow.h"
#include "views/kit/OutsideText.h"
#include "views/kit/Theme.h"
#include "views/AskFixture.h"

using namespace answertest;

// The cap counts the ids asked for, not the processes found: the machine here is empty, yet 20 ids
// still give 20 rows.
TEST(AskTables, TwentyRowsAtMostThenAnOverflowLine) {
  AskHarness h;
  h.start({});
  const AskLiveContext context = h.context();
  struct Case {
    int count;
    int rows;
    const char* overflow;  // none: no closing line
  };
  // 20 is the last count that fits. From 21 on the line tells how many were left out: 21 - 20 = 1,
  // 23 - 20 = 3.
  const Case cases[] = {{20, 20, nullptr}, {21, 20, "and 1 more"}, {23, 20, "and 3 more"}, {1, 1, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    QList<qint32> pids;
    QList<quint16> ports;
    for (int i = 1; i <= c.count; ++i) {
      pids.append(1000 + i);
      ports.append(quint16(1000 + i));
    }
    AskProcessesTable processes(pids, context);
    AskPortsTable portsTable(ports, context);
    EXPECT_EQ(processes.rows().size(), c.rows);
    EXPECT_EQ(portsTable.rows().size(), c.rows);
    for (QWidget* table : {static_cast<QWidget*>(&processes), static_cast<QWidget*>(&portsTable)}) {
      // Both tables keep their rows in an AskCompactTable child, so one loop can check the closing
      // line of either.
      auto* frame = table->findChild<AskCompactTable*>();
      ASSERT_NE(frame, nullptr);
      if (c.overflow) {
        ASSERT_NE(frame->overflowLine(), nullptr);
        EXPECT_EQ(frame->overflowLine()->text(), QString::fromUtf8(c.overflow));
      } else {
        EXPECT_EQ(frame->overflowLine(), nullptr);
      }
    }
    // Stripes start on the panel colour.
    EXPECT_EQ(processes.rows()[0]->fill(), Theme::bgPanel());
    // With a count of 1 there is no second row to index.
    if (c.rows > 1) {
      EXPECT_EQ(processes.rows()[1]->fill(), Theme::bgRowAlt());
    }
  }
}

// A user name longer than the column's usual width widens the column instead of being cut.
TEST(AskTables, TheUserColumnFitsASystemAccountsName) {
  AskHarness h;
  // The process name is one letter longer than the user name, so the exact comparison below picks
  // the user's cell and not the name's.
  ProcessEntry resolver = running(42, QStringLiteral("systemd-resolved"));
  resolver.user = QStringLiteral("systemd-resolve");
  ProcessEntry mine = running(43, QStringLiteral("bash"));
  h.start({resolver, mine});
  const AskLiveContext context = h.context();
  AskProcessesTable table({42, 43}, context);
  // The widths are read after show(), when the layout has placed the cells.
  table.resize(900, table.sizeHint().height());
  table.show();
  QList<AskCell*> users;
  for (AskCell* cell : table.findChildren<AskCell*>())
    if (cell->text() == QStringLiteral("systemd-resolve") || cell->text() == mine.user) users.append(cell);
  ASSERT_EQ(users.size(), 2);
  const QFontMetricsF metrics(users[0]->textFont());
  // Measured in the cell's own font and on the text as OutsideText::display gives it. The result
  // is fractional, so the cell's whole-pixel width must reach at least that far.
  const qreal needed = metrics.horizontalAdvance(OutsideText::display(QStringLiteral("systemd-resolve")));
  for (AskCell* cell : users) {
    EXPECT_GE(cell->width(), needed) << cell->text().toStdString();
    EXPECT_EQ(cell->width(), users[0]->width());  // one column
  }
}

TEST(AskTables, ProcessRowsLiveRememberedAndPlaceholder) {
  AskHarness h;
  ProcessEntry web = running(42, QStringLiteral("web"), 3.14159, 5ull << 20, QStringLiteral("/opt/web"));
  ProcessEntry idle = running(43, QStringLiteral("idle"));
  // Two signatures of the same kind, one with a team and one without: the cell shows the team ID
  // when there is one and the name of the kind otherwise.
  SignatureInfo team;
  team.kind = SigningKind::developerID;
  team.teamID = QStringLiteral("TEAM123");
  SignatureInfo noTeam;
  noTeam.kind = SigningKind::developerID;
  // Signatures are looked up by the path of the executable, and are in place before start() runs
  // the refresh that reads them.
  h.machine->signatures.insert(QStringLiteral("/opt/web"), team);
  h.machine->signatures.insert(QStringLiteral("/opt/plain"), noTeam);
  ProcessEntry plain = running(44, QStringLiteral("plain"), 0.0, 1, QStringLiteral("/opt/plain"));
  ProcessListViewModel& store = h.start({web, idle, plain});
  // The signature batch of the refresh lands on its own.
  ASSERT_TRUE(testsupport::waitUntil([&] {
    // Process 43 is left out of the wait, since it has no path for a signature to be found by.
    return store.byPid().value(42).signature.has_value() && store.byPid().value(44).signature.has_value();
  }));
  const QString snap = snapshot();

  // A live row takes its figures from the store: 3.14159 is cut to one decimal, and 5 << 20 bytes
  // are 5 MiB. Its status stays unset, because that text is for rows whose process is gone.
  const AskProcessesTable::Cells live = AskProcessesTable::row(42, store, snap);
  EXPECT_TRUE(live.entry);
  EXPECT_EQ(live.cpu, QStringLiteral("3.1"));
  EXPECT_EQ(live.memory, QStringLiteral("5 MiB"));
  EXPECT_EQ(live.signature, QStringLiteral("TEAM123"));
  EXPECT_EQ(live.status, std::nullopt);
  EXPECT_EQ(AskProcessesTable::row(44, store, snap).signature, QStringLiteral("Developer ID"));

  const AskProcessesTable::Cells blank = AskProcessesTable::row(43, store, snap);
  EXPECT_EQ(blank.cpu, QStringLiteral("—"));
  EXPECT_EQ(blank.memory, QStringLiteral("—"));
  EXPECT_EQ(blank.signature, QStringLiteral("Unknown"));  // no readable path: nothing to wait for
  EXPECT_EQ(blank.signatureTint, Theme::textTertiary());

  // Pid 412 is not on the machine but stands in the snapshot, so its cells are filled from there
  // and the status says that the process has ended.
  const AskProcessesTable::Cells remembered = AskProcessesTable::row(412, store, snap);
  EXPECT_FALSE(remembered.entry);
  EXPECT_EQ(remembered.name, QStringLiteral("backupd"));
  EXPECT_EQ(remembered.user, QStringLiteral("you"));
  EXPECT_EQ(remembered.cpu, QStringLiteral("3.2"));
  EXPECT_EQ(remembered.memory, QStringLiteral("48 MiB"));
  EXPECT_EQ(remembered.signature, QStringLiteral("Developer ID"));
  EXPECT_EQ(remembered.status, std::optional<QString>(QStringLiteral("No longer running")));

  // Two ways to know nothing of a pid: 555 is missing from the snapshot given, and 412, which the
  // snapshot does hold, is asked for without one.
  for (const std::optional<QString>& s : {std::optional<QString>(snap), std::optional<QString>()}) {
    const AskProcessesTable::Cells placeholder = AskProcessesTable::row(s ? 555 : 412, store, s);
    EXPECT_EQ(placeholder.name, s ? QStringLiteral("PID 555") : QStringLiteral("PID 412"));
    for (const QString& cell : {placeholder.memory, placeholder.cpu, placeholder.user, placeholder.signature})
      EXPECT_EQ(cell, QStringLiteral("—"));
    EXPECT_EQ(placeholder.status, std::optional<QString>(QStringLiteral("No longer running")));
  }
}

TEST(AskTables, OnlyLiveRowsTakeClicksAndRevealEvenWhenFiltered) {
  AskHarness h;
  ProcessListViewModel& store = h.start({process(42, QStringLiteral("web"), 0), running(7, QStringLiteral("mine"))});
  const AskLiveContext context = h.context(snapshot());
  // Row 0 is known from the snapshot alone, row 1 is live, and row 2 is known to neither source.
  AskProcessesTable table({412, 42, 999}, context);
  store.setMode(AppMode::ask);
  store.setOnlyMine(true);
  // The search does not match "web", so the live row is filtered out of the process list when it
  // is clicked.
  store.setSearchText(QStringLiteral("mine"));

  for (int gone : {0, 2}) {
    QTest::mouseClick(table.rows()[gone], Qt::LeftButton);
    EXPECT_FALSE(table.rows()[gone]->isLive());
    EXPECT_EQ(store.mode(), AppMode::ask);
    EXPECT_EQ(store.selection(), std::nullopt);
  }
  // The click changes the mode, selects the process and drops both filters, which would otherwise
  // keep the selected row out of sight.
  QTest::mouseClick(table.rows()[1], Qt::LeftButton);
  EXPECT_EQ(store.mode(), AppMode::processes);
  EXPECT_EQ(store.selection(), std::optional<qint32>(42));
  EXPECT_FALSE(store.onlyMine());
  EXPECT_EQ(store.searchText(), QString());

  // The process ends: its row turns into the placeholder and stops taking clicks.
  h.rescan({running(7, QStringLiteral("mine"))});
  // The row is fetched from the table again after the refresh, so the check holds whether the
  // widget was updated or replaced.
  table.refreshLive();
  EXPECT_FALSE(table.rows()[1]->isLive());
  EXPECT_EQ(table.shown()[1].status, std::optional<QString>(QStringLiteral("No longer running")));
}

TEST(AskTables, ExposureUsesTheLoopbackRule) {
  struct Case {
    const char* address;
    const char* exposure;
  };
  const Case cases[] = {
      {"127.0.0.1", "Loopback only"},   {"::1", "Loopback only"},     {"127.0.0.53", "Loopback only"},
      {"::ffff:127.0.0.1", "Loopback only"}, {"localhost", "Loopback only"}, {"0.0.0.0", "Exposed"},
      {"*", "Exposed"},              {"::", "Exposed"},         {"192.168.1.20", "Exposed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    AskHarness h;
    ProcessListViewModel& store =
        h.start({running(42, QStringLiteral("web"))}, {{42, {socket(3, 8080, c.address, "LISTEN", true)}}});
    // With no snapshot given, the exposure can come from the live socket alone.
    const AskPortsTable::Cells cells = AskPortsTable::row(8080, store, std::nullopt);
    EXPECT_EQ(AskPortsTable::exposureText(cells.exposed), QString::fromUtf8(c.exposure));
  }
  // Exposure has three states: an unset value means unknown, and must not read as either of the
  // others.
  EXPECT_EQ(AskPortsTable::exposureText(std::nullopt), QStringLiteral("—"));
}

TEST(AskTables, PortRowsPreferTheListenerThenTheSnapshotThenDashes) {
  AskHarness h;
  // The connected socket comes first in the list, so taking the first match on the port would give
  // ESTABLISHED and fail below.
  ProcessListViewModel& store = h.start(
      {running(42, QStringLiteral("web"))},
      {{42, {socket(3, 8443, "10.0.0.1", "ESTABLISHED", false), socket(4, 8443, "0.0.0.0", "LISTEN", true)}}});
  const QString snap = snapshot();
  const AskPortsTable::Cells live = AskPortsTable::row(8443, store, snap);
  // An assertion, because the entry is dereferenced at the end of the test to get its id.
  ASSERT_TRUE(live.entry);
  EXPECT_EQ(live.state, QStringLiteral("LISTEN"));
  EXPECT_EQ(live.pid, std::optional<qint32>(42));

  const AskPortsTable::Cells remembered = AskPortsTable::row(9000, store, snap);
  EXPECT_EQ(remembered.address, QStringLiteral("127.0.0.53"));
  EXPECT_EQ(remembered.process, QStringLiteral("backupd"));
  EXPECT_EQ(remembered.pid, std::optional<qint32>(412));
  EXPECT_EQ(remembered.exposed, std::optional<bool>(false));
  EXPECT_EQ(remembered.status, std::optional<QString>(QStringLiteral("Port closed")));

  const AskPortsTable::Cells unknown = AskPortsTable::row(9999, store, snap);
  for (const QString& cell : {unknown.proto, unknown.address, unknown.state, unknown.process})
    EXPECT_EQ(cell, QStringLiteral("—"));
  EXPECT_EQ(unknown.pid, std::nullopt);
  EXPECT_EQ(unknown.exposed, std::nullopt);
  EXPECT_EQ(unknown.status, std::optional<QString>(QStringLiteral("Port closed")));

  // A click selects the listening socket row in the Ports view.
  const AskLiveContext context = h.context(snap);
  AskPortsTable table({8443, 9999}, context);
  // This filter would hide the listening socket. The click on the closed port leaves the mode
  // alone, and the one on the live port also moves the filter to listening.
  store.setPortFilter(PortFilter::established);
  QTest::mouseClick(table.rows()[1], Qt::LeftButton);
  EXPECT_EQ(store.mode(), AppMode::processes);
  QTest::mouseClick(table.rows()[0], Qt::LeftButton);
  EXPECT_EQ(store.mode(), AppMode::ports);
  EXPECT_EQ(store.portSelection(), std::optional<QString>(live.entry->id()));
  EXPECT_EQ(store.portFilter(), PortFilter::listening);
}
