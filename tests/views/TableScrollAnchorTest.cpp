/*
 * Runs the process table and the port table through lists of named cases and checks where the
 * scroll position ends up. Each case builds a fresh store and table, selects, scrolls, notes
 * positions in pixels, then applies either a refresh or a new sort order and compares. The two
 * tables differ in how a position is found: process rows have one height, so it is computed, while
 * port lines are asked of the view. Positions have to be noted after the scrolling and before the
 * change, or the comparison says nothing.
 */
#include <QScrollBar>
#include <QTableView>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "support/CaseName.h"
#include "viewmodels/StoreFixture.h"
#include "views/ports/PortColumn.h"
#include "views/ports/PortsTableModel.h"
#include "views/ports/PortsTableView.h"
#include "views/processes/ProcessColumn.h"
#include "views/processes/ProcessTableModel.h"
#include "views/processes/ProcessTableView.h"

using namespace storetest;

// What the user looks at survives refreshes and new orders: a table at the top stays at the top,
// a scrolled one keeps its top visible row (or its selected row in view) where it was.
namespace {

using Machine = QList<ProcessEntry>;

// pid 1000 + i with CPU 100 − i, so sorted by CPU the rows are in pid order; except 1060…1069,
// idle and named alike (one group at the bottom when grouped by app).
Machine hundred() {
  // Idle rows get 0.010 down to 0.001, below the 1.0 of pid 1099. Sorted by CPU, pids 1000 to 1059
  // therefore take rows 0 to 59, pids 1070 to 1099 take rows 60 to 89, and the idle ones come
  // last. Distinct values keep the order free of ties.
  Machine m;
  for (int i = 0; i < 100; ++i) {
    const bool idle = i >= 60 && i < 70;
    ProcessEntry e = process(1000 + i, idle ? QStringLiteral("idle") : QStringLiteral("proc%1").arg(i, 2, 10, QLatin1Char('0')));
    e.cpu = idle ? 0.001 * (70 - i) : 100.0 - i;
    m.append(e);
  }
  return m;
}

// Returns a reference into the list, which is good only until the list grows or shrinks. An
// unknown pid fails the test but still returns the first entry, so the list must not be empty.
ProcessEntry& pid(Machine& m, qint32 p) {
  for (ProcessEntry& e : m)
    if (e.pid == p) return e;
  ADD_FAILURE() << "no pid " << p;
  return m.first();
}

// Gives the pids from first to last values counting down from 400, above the 100 of the busiest
// process, so they land at the top in pid order: 1050 to 1059 get 400 to 391.
void rise(Machine& m, qint32 first, qint32 last) {
  for (qint32 p = first; p <= last; ++p) pid(m, p).cpu = 400.0 - (p - first);
}

void remove(Machine& m, qint32 p) {
  m.removeIf([p](const ProcessEntry& e) { return e.pid == p; });
}

// A case sets either change or sort: the test reads the sort order without asking whenever change
// is empty. An empty topAfter means that the top row is not compared, which suits cases that
// follow the selected row instead.
struct ProcessCase {
  const char* name;
  GroupMode grouping = GroupMode::none;
  int scrolledRows = 0;
  std::optional<qint32> selected;
  std::function<void(Machine&)> change;             // a refresh brings this machine
  std::optional<ProcessSortOrder> sort;             // or a new order
  QString topAfter;                                 // the item at the top of the view afterwards
  bool atTop = false;                               // the view is at the very top afterwards
  bool selectedStays = false;                       // the selected row keeps its place on screen
};

struct ProcessScene : StoreHarness {
  // Declared in the derived struct, so the table is destroyed before the store in the base that it
  // refers to.
  std::unique_ptr<ProcessTableView> table;
  QScrollBar* bar() { return table->tableView()->verticalScrollBar(); }
  // Asking for the items first brings the rows up to date, then the scroll value is divided by the
  // row height. A value within a row gives that row, and one past the end gives an empty id.
  QString topId() {
    const QList<ProcessTableItem>& items = table->items();
    const int row = bar()->value() / ProcessColumn::kRowHeight;
    return row < items.size() ? items[row].id() : QString();
  }
  // Distance from the top edge of the view, negative for a row scrolled off above. Row 35 with 30
  // rows scrolled away lies 5 row heights down.
  int y(const QString& id) { return table->tableModel()->row(id) * ProcessColumn::kRowHeight - bar()->value(); }
};

using testsupport::caseName;

// The CPU values with .5 fall between two neighbours and so fix the new row without a tie. Pid
// 1003 at 20.5 comes after 1079 (21) and before 1080 (20): 59 rows of the first block and 10 of
// the second precede it, so it moves from row 3 to row 69. To keep its place on screen the view
// must scroll by 66 rows.
std::vector<ProcessCase> processCases() {
  // Stands in for a change where nothing happens; an empty function would send the case down the
  // sort branch, which needs an order.
  const auto noChange = [](Machine&) {};
  return {
      {"at the top, ten rows become busier than the first", GroupMode::none, 0, {},
       [](Machine& m) { rise(m, 1050, 1059); }, {}, "p1050", true},
      {"at the top, the first row falls below", GroupMode::none, 0, {}, [](Machine& m) { pid(m, 1000).cpu = 0; }, {},
       "p1001", true},
      {"at the top, a busier process appears", GroupMode::none, 0, {},
       [](Machine& m) {
         // Its 500 puts the newcomer above pid 1000 with 100, so each old row moves down by one.
         ProcessEntry e = process(5000, QStringLiteral("newcomer"));
         e.cpu = 500;
         m.append(e);
       },
       {}, "p5000", true},
      {"at the top, the first row vanishes", GroupMode::none, 0, {}, [](Machine& m) { remove(m, 1000); }, {}, "p1001",
       true},
      {"at the top, the selected row moves but stays in view", GroupMode::none, 0, 1003,
       [](Machine& m) { rise(m, 1050, 1054); }, {}, "p1050", true},
      {"at the top, the selected row would fall out of view", GroupMode::none, 0, 1003,
       [](Machine& m) { pid(m, 1003).cpu = 20.5; }, {}, {}, false, true},
      {"scrolled, rows rise above the top visible row", GroupMode::none, 30, {},
       [](Machine& m) { rise(m, 1080, 1089); }, {}, "p1030"},
      {"scrolled, rows above fall below", GroupMode::none, 30, {},
       [](Machine& m) {
         // 0.1 lies below the last busy row and above the idle ones, so five rows leave the top
         // and p1030 goes from row 30 to row 25.
         for (qint32 p = 1000; p < 1005; ++p) pid(m, p).cpu = 0.1;
       },
       {}, "p1030"},
      {"scrolled, a row appears above", GroupMode::none, 30, {},
       [](Machine& m) {
         // Here the row at the top moves from 30 to 31, and the scroll value has to grow by one
         // row height.
         ProcessEntry e = process(5000, QStringLiteral("newcomer"));
         e.cpu = 500;
         m.append(e);
       },
       {}, "p1030"},
      // The rows below it stay where they were; the row before it fills its line.
      {"scrolled, the top visible row vanishes", GroupMode::none, 30, {}, [](Machine& m) { remove(m, 1030); }, {},
       "p1029"},
      {"scrolled, the top visible row falls lower", GroupMode::none, 30, {},
       [](Machine& m) { pid(m, 1030).cpu = 20.5; }, {}, "p1030"},
      {"scrolled, nothing changes", GroupMode::none, 30, {}, noChange, {}, "p1030"},
      {"scrolled, the selected row in view rises", GroupMode::none, 30, 1035,
       [](Machine& m) { pid(m, 1035).cpu = 80.5; }, {}, {}, false, true},
      {"scrolled, the selected row in view falls", GroupMode::none, 30, 1035,
       [](Machine& m) { pid(m, 1035).cpu = 10.5; }, {}, {}, false, true},
      {"scrolled, the selected row out of view moves", GroupMode::none, 30, 1090,
       [](Machine& m) { pid(m, 1090).cpu = 99.5; }, {}, "p1030"},
      {"a new sort starts at the top", GroupMode::none, 30, {}, {}, ProcessSortOrder{{ProcessSortKey::pid, SortOrder::reverse}},
       "p1099", true},
      {"a new sort keeps the selected row in view in its place", GroupMode::none, 30, 1035, {},
       ProcessSortOrder{{ProcessSortKey::pid, SortOrder::reverse}}, {}, false, true},
      {"a new sort with the selected row out of view starts at the top", GroupMode::none, 30, 1090, {},
       ProcessSortOrder{{ProcessSortKey::pid, SortOrder::reverse}}, "p1099", true},
      {"grouped, at the top, a group becomes the busiest", GroupMode::app, 0, {},
       [](Machine& m) { rise(m, 1060, 1069); }, {}, "gname:idle", true},
      {"grouped, scrolled, a group rises above the top visible row", GroupMode::app, 30, {},
       [](Machine& m) { rise(m, 1060, 1069); }, {}, "p1030"},
      {"grouped, scrolled, a row above vanishes", GroupMode::app, 30, {}, [](Machine& m) { remove(m, 1005); }, {},
       "p1030"},
      {"grouped, scrolled, a selected member in view rises", GroupMode::app, 85, 1065,
       [](Machine& m) { pid(m, 1065).cpu = 50.5; }, {}, {}, false, true},
  };
}

class ProcessTableAnchor : public testing::TestWithParam<ProcessCase> {};

// Whatever the case, the selection itself must come through unchanged; only the scroll position is
// in question.
TEST_P(ProcessTableAnchor, KeepsWhatTheUserLooksAt) {
  const ProcessCase& c = GetParam();
  {
    SCOPED_TRACE(c.name);
    ProcessScene h;
    Machine machine = hundred();
    h.setScan(machine);
    h.make();
    // Paused, so that the only refreshes are those the test asks for.
    h.store->setInterval(RefreshInterval::paused);
    h.store->setSortOrder({{ProcessSortKey::cpu, SortOrder::reverse}});
    h.store->setGroupMode(c.grouping);
    // Opens the group of idle processes, so that its members have rows when grouped by app; the
    // case that selects pid 1065 needs one.
    h.store->setGroup(QStringLiteral("name:idle"), true);
    ASSERT_TRUE(h.refreshNow());
    h.table = std::make_unique<ProcessTableView>(*h.store);
    // A fixed size, because the height decides which selected rows count as in view.
    h.table->resize(1000, 600);
    h.table->show();
    EXPECT_TRUE(h.idle());
    // Selected first: a new selection scrolls itself into view; then the user scrolls.
    if (c.selected) h.store->setSelection(*c.selected);
    EXPECT_TRUE(h.idle());
    // The scroll bar counts in pixels, so whole rows are multiplied by their height.
    h.bar()->setValue(c.scrolledRows * ProcessColumn::kRowHeight);
    EXPECT_TRUE(h.idle());
    const QString selectedId = c.selected ? QStringLiteral("p%1").arg(*c.selected) : QString();
    // Noted only now, because both the selection and the scrolling above move the view.
    const int selectedY = c.selected ? h.y(selectedId) : 0;

    if (c.change) {
      c.change(machine);
      h.setScan(machine);
      ASSERT_TRUE(h.refreshNow());
    } else {
      // Only the order changes here; no new scan is taken.
      h.store->setSortOrder(*c.sort);
      EXPECT_TRUE(h.idle());
    }
    h.table->items();  // lays the change out now

    if (!c.topAfter.isEmpty()) {
      EXPECT_EQ(h.topId(), c.topAfter);
    }
    if (c.atTop) {
      EXPECT_EQ(h.bar()->value(), 0);
    }
    if (!c.atTop && !c.topAfter.isEmpty()) {
      // The row at the top sits exactly where a row sat before: no half line.
      EXPECT_EQ(h.bar()->value() % ProcessColumn::kRowHeight, 0);
    }
    if (c.selectedStays) {
      EXPECT_EQ(h.y(selectedId), selectedY);
      // Rules out a pass in which neither the row nor the view has moved: in these cases the row's
      // new place can only be shown with the table scrolled.
      EXPECT_GT(h.bar()->value(), 0);
    }
    if (c.selected) {
      EXPECT_EQ(h.store->selection(), c.selected);
    }
  }
}

// Makes a separate test of each case, so one that fails an assertion does not keep the rest from
// running.
INSTANTIATE_TEST_SUITE_P(TableScrollAnchor, ProcessTableAnchor, testing::ValuesIn(processCases()), caseName<ProcessCase>);

// Ports: web servers listening on 2000…2059, sorted by port. Lines differ in height (the section
// header), so the anchor follows each line's real position.
struct PortScene : StoreHarness {
  std::unique_ptr<PortsTableView> table;
  QList<ProcessEntry> processes;
  QHash<qint32, QList<SocketInfo>> sockets;

  // Pid 100 + i listens on port 2000 + i, so pid 130 has port 2030 and both orders agree.
  PortScene() {
    for (int i = 0; i < 60; ++i) add(100 + i, quint16(2000 + i));
  }
  // A process and its socket are entered together, since a scan takes both collections; dropping
  // has to keep them in step too.
  void add(qint32 p, quint16 port) {
    processes.append(process(p, QStringLiteral("server%1").arg(p)));
    sockets.insert(p, {listener(3, port)});
  }
  void drop(qint32 p) {
    processes.removeIf([p](const ProcessEntry& e) { return e.pid == p; });
    sockets.remove(p);
  }
  QScrollBar* bar() { return table->tableView()->verticalScrollBar(); }
  // The view's own position already takes the scrolling and the unequal line heights into account.
  int y(const QString& id) { return table->tableView()->rowViewportPosition(table->tableModel()->row(id)); }
  QString topId() {
    // Lays out a pending change first, or the view would answer for the old lines.
    table->lines();
    // Gives -1 when no line lies at the top edge, which becomes an empty id.
    const int row = table->tableView()->rowAt(0);
    return row >= 0 ? table->tableModel()->line(row).id() : QString();
  }
  static QString portId(qint32 p, int port) { return QStringLiteral("%1/TCP/*:%2/*:*").arg(p).arg(port); }
};

// What has to hold after the change: scrolled to zero, the same line at the same pixel, the line
// after the top one unmoved, or the selected line unmoved.
enum class Expect { top, sameTop, nextTop, selectedStays };

// As with processes, change or sort is set, and an empty change means that sort is read.
struct PortCase {
  const char* name;
  int scrolledPx = 0;
  std::optional<qint32> selected;
  std::function<void(PortScene&, qint32 topPid)> change;  // a refresh brings this machine
  std::optional<PortSortOrder> sort;                      // or a new order
  Expect expect = Expect::top;
};

std::vector<PortCase> portCases() {
  const int row = PortColumn::kRowHeight;
  // Ports 1000 to 1002 are below 2000, so in ascending order three lines come in above all the
  // others.
  const auto lowerPortsOpen = [](PortScene& s, qint32) {
    s.add(900, 1000);
    s.add(901, 1001);
    s.add(902, 1002);
  };
  const PortSortOrder reversed{{PortSortKey::localPort, SortOrder::reverse}};
  // Pid 130 is in view after scrolling 20 rows and pid 159, the last one, is not. Reversed, port
  // 2059 comes first, and the view goes to the top because the selected line had no place on
  // screen to keep.
  return {
      {"at the top, lower ports open", 0, {}, lowerPortsOpen, {}, Expect::top},
      {"at the top, the first port closes", 0, {}, [](PortScene& s, qint32) { s.drop(100); }, {}, Expect::top},
      {"scrolled, lower ports open above", 20 * row, {}, lowerPortsOpen, {}, Expect::sameTop},
      {"scrolled, the top visible port closes", 20 * row, {}, [](PortScene& s, qint32 top) { s.drop(top); }, {},
       Expect::nextTop},
      {"scrolled, the selected port in view moves down", 20 * row, 130, lowerPortsOpen, {}, Expect::selectedStays},
      {"a new sort starts at the top", 20 * row, {}, {}, reversed, Expect::top},
      {"a new sort keeps the selected port in view in its place", 20 * row, 130, {}, reversed, Expect::selectedStays},
      {"a new sort with the selected port out of view starts at the top", 20 * row, 159, {}, reversed, Expect::top},
  };
}

class PortsTableAnchor : public testing::TestWithParam<PortCase> {};

TEST_P(PortsTableAnchor, KeepsWhatTheUserLooksAt) {
  const PortCase& c = GetParam();
  {
    SCOPED_TRACE(c.name);
    PortScene h;
    h.setScan(h.processes, h.sockets);
    h.make();
    h.store->setInterval(RefreshInterval::paused);
    h.store->setPortSortOrder({{PortSortKey::localPort, SortOrder::forward}});
    ASSERT_TRUE(h.refreshNow());
    h.table = std::make_unique<PortsTableView>(*h.store);
    h.table->resize(1000, 600);
    h.table->show();
    EXPECT_TRUE(h.idle());
    // Lays the lines out before the selection and the scrolling, which need their positions.
    h.table->lines();
    QString selectedId;
    if (c.selected) {
      // Pid 130 gives 2000 + 30, the port the scene assigned to it.
      selectedId = PortScene::portId(*c.selected, 2000 + (*c.selected - 100));
      h.store->setPortSelection(selectedId);
      EXPECT_TRUE(h.idle());
    }
    // With a header of another height above, this may stop inside a line, so the checks compare
    // pixels and not whole rows.
    h.bar()->setValue(c.scrolledPx);
    EXPECT_TRUE(h.idle());
    const int selectedY = c.selected ? h.y(selectedId) : 0;
    const QString topBefore = h.topId();
    const int topBeforeY = h.y(topBefore);
    const int topRow = h.table->tableModel()->row(topBefore);
    // The line after the top one must exist; it is the reference when the top one closes.
    const QString nextBefore = h.table->tableModel()->line(topRow + 1).id();
    const int nextBeforeY = h.y(nextBefore);
    // The id starts with the pid, so 119/TCP/… gives 119. A line whose id does not start with a
    // number gives 0, which matters only to the case that closes the top port.
    const qint32 topPid = topBefore.section(QLatin1Char('/'), 0, 0).toInt();

    if (c.change) {
      c.change(h, topPid);
      h.setScan(h.processes, h.sockets);
      ASSERT_TRUE(h.refreshNow());
    } else {
      h.store->setPortSortOrder(*c.sort);
      EXPECT_TRUE(h.idle());
    }
    h.table->lines();

    switch (c.expect) {
      case Expect::top: EXPECT_EQ(h.bar()->value(), 0); break;
      case Expect::sameTop:
        EXPECT_EQ(h.topId(), topBefore);
        // The offset is compared as well as the id, so a line that was partly scrolled away must
        // stay so by the same amount.
        EXPECT_EQ(h.y(topBefore), topBeforeY);
        break;
      case Expect::nextTop:
        // The lines below it stay where they were.
        EXPECT_EQ(h.y(nextBefore), nextBeforeY);
        break;
      case Expect::selectedStays:
        EXPECT_EQ(h.y(selectedId), selectedY);
        // An unmoved line in an unscrolled table would not show that the view followed it.
        EXPECT_GT(h.bar()->value(), 0);
        break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(TableScrollAnchor, PortsTableAnchor, testing::ValuesIn(portCases()), caseName<PortCase>);

}  // namespace
