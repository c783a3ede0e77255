/*
 * Drives a shown PortsTableView against a real store fed by a scripted scan, and checks what the
 * table lists, selects, sorts, folds and says when it is empty. Most tests go through
 * PortsHarness::open(), which sets the scan, builds the store, refreshes once and then creates the
 * view on that store. From there a test changes the store or sends clicks and keys to widgets,
 * usually waits with idle(), and compares the table's lines or the store's state with literal ids.
 * HeldPortsTable is a smaller set-up for the tests about a hovering pointer, where line positions
 * matter.
 */
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "viewmodels/StoreFixture.h"
#include "views/PointerHover.h"
#include "views/kit/ContentUnavailableView.h"
#include "views/kit/FilterChip.h"
#include "views/kit/SortHeader.h"
#include "views/kit/Theme.h"
#include "views/ports/PortColumn.h"
#include "views/ports/PortRow.h"
#include "views/ports/PortsFilterBar.h"
#include "views/ports/PortsTableModel.h"
#include "views/ports/PortsTableView.h"
#include "views/triage/TriageView.h"

using namespace storetest;

namespace {

using Kind = PortsTableLine::Kind;

// The last field marks the socket as listening although its state is "BOUND". That flag is why the
// DNS row is expected under the LISTENING title and in the listening count.
SocketInfo udp(qint32 fd, quint16 port, const QString& address) {
  return SocketInfo{fd, QStringLiteral("UDP"), address, port, QStringLiteral("*"), 0, QStringLiteral("BOUND"), true};
}

// The remote address is fixed, so two peers on the same local address and port differ only by
// remotePort, which is enough to give them separate row ids.
SocketInfo peer(qint32 fd, const QString& address, quint16 port, quint16 remotePort) {
  return SocketInfo{fd, QStringLiteral("TCP"), address, port, QStringLiteral("10.0.0.9"), remotePort,
                    QStringLiteral("ESTABLISHED"), false};
}

// web (pid 10) listens on *:80 with two peers; db (20) on 127.0.0.1:5432; dns (30) UDP 53 on
// 127.0.0.53; two "worker" processes (40, 41) connect out.
struct PortsHarness : StoreHarness {
  // The view holds on to the store of the base class. As a member of the derived struct it is
  // destroyed before the base, so the store outlives it.
  std::unique_ptr<PortsTableView> table;

  // Filter and grouping are written to the store before the view exists, so a test starts from a
  // table built in that mode rather than one switched to it. The store must be made before either
  // can be set.
  void open(GroupMode grouping = GroupMode::none, PortFilter filter = PortFilter::all, bool inaccessible = false) {
    // This process is in the scan whatever the arguments are, but has no sockets listed. It shows
    // up in the table only when inaccessible is true, and then as the note line about root.
    ProcessEntry hidden = process(50, "locked", 0);
    hidden.isAccessible = !inaccessible;
    setScan({process(10, "web"), process(20, "db"), process(30, "dns"), process(40, "worker"), process(41, "worker"),
             hidden},
            {{10, {listener(3, 80), peer(4, "10.0.0.1", 80, 5000), peer(5, "10.0.0.1", 80, 5001)}},
             {20, {listener(3, 5432, "127.0.0.1")}},
             {30, {udp(3, 53, "127.0.0.53")}},
             {40, {connection(3, 41000, 443)}},
             {41, {connection(3, 41001, 443)}}});
    make();
    // With the interval paused, a test decides when the list is scanned again by calling
    // refreshNow().
    store->setInterval(RefreshInterval::paused);
    store->setPortFilter(filter);
    store->setGroupMode(grouping);
    EXPECT_TRUE(refreshNow());
    table = std::make_unique<PortsTableView>(*store);
    table->resize(1000, 600);
    table->show();
    EXPECT_TRUE(idle());
  }

  void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Keys go to the table widget itself, not to the inner QTableView, so the table's own key
    // handling is what gets tested.
    QTest::keyClick(table.get(), Qt::Key(key), modifiers);
    EXPECT_TRUE(idle());
  }

  // Each line as kind letter and id: "s:LISTENING", "p:10/TCP/*:80/*:*", "h:name:worker", "n".
  QStringList shape() {
    QStringList out;
    for (const PortsTableLine& line : table->lines()) {
      switch (line.kind) {
        case Kind::port: out.append(QStringLiteral("p:") + line.entry.id()); break;
        case Kind::header: out.append(QStringLiteral("h:") + line.group->key); break;
        case Kind::section: out.append(QStringLiteral("s:") + line.text); break;
        case Kind::note: out.append(QStringLiteral("n")); break;
      }
    }
    return out;
  }

  // An id that is not listed fails the expectation but does not stop the test: the row is raised
  // to 0 so that the lookup after it never gets a negative index. The result is a reference into
  // the model, so read it before a change that may rebuild the lines.
  const PortsTableLine& line(const QString& id) {
    const int row = table->tableModel()->row(id);
    EXPECT_GE(row, 0) << id.toStdString();
    return table->tableModel()->line(std::max(row, 0));
  }

  void click(const QString& id, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QRect r = table->lineRect(id);
    // An item view gets its mouse events through its viewport, and lineRect() is used in the
    // viewport's coordinates. A click sent to the view itself would not take the same path.
    QTest::mouseClick(table->tableView()->viewport(), Qt::LeftButton, modifiers, r.center());
    EXPECT_TRUE(idle());
  }
};

// Row ids are pid/protocol/local address:port/remote address:port, with "*:*" for a socket without
// a remote end. The file descriptor is not part of the id, so a socket keeps its id when only the
// descriptor changes.
const QString kWebRow = QStringLiteral("10/TCP/*:80/*:*");
const QString kWebPeer1 = QStringLiteral("10/TCP/10.0.0.1:80/10.0.0.9:5000");
const QString kWebPeer2 = QStringLiteral("10/TCP/10.0.0.1:80/10.0.0.9:5001");
const QString kDbRow = QStringLiteral("20/TCP/127.0.0.1:5432/*:*");
const QString kDns = QStringLiteral("30/UDP/127.0.0.53:53/*:*");
const QString kWorker1 = QStringLiteral("40/TCP/10.0.0.1:41000/10.0.0.2:443");
const QString kWorker2 = QStringLiteral("41/TCP/10.0.0.1:41001/10.0.0.2:443");

TEST(PortsTable, LayoutsBySectionsFlatAndNote) {
  PortsHarness h;
  h.open(GroupMode::none, PortFilter::all, true);
  // Sorted by port: 53, 80 (and its peers by their own ports), 5432, 41000, 41001.
  EXPECT_EQ(h.shape(), (QStringList{"s:LISTENING", "p:" + kDns, "p:" + kWebRow, "p:" + kDbRow, "s:ESTABLISHED",
                                    "p:" + kWebPeer1, "p:" + kWebPeer2, "p:" + kWorker1, "p:" + kWorker2, "n"}));
  // The seven sockets of the scan split into three listeners (dns, web, db) and four connections
  // (two peers of web, one for each worker).
  EXPECT_EQ(h.line("section:LISTENING").count, 3);
  EXPECT_EQ(h.line("section:ESTABLISHED").count, 4);
  // Alternation restarts in each section.
  EXPECT_FALSE(h.line(kDns).isAlternate);
  // The listening rows go plain, alternate, plain. Were the count not restarted, the first peer
  // would follow as the fourth row and be alternate, but it is expected plain.
  EXPECT_TRUE(h.line(kWebRow).isAlternate);
  EXPECT_FALSE(h.line(kWebPeer1).isAlternate);
  EXPECT_EQ(h.line("note:").text, QStringLiteral("1 process needs root to inspect its sockets"));
  // A listener counts the connections of its process on its port; other rows count none.
  EXPECT_EQ(h.line(kWebRow).count, 2);
  // Nothing is connected on 5432, so db shows none. A peer row has port 80 too, but it is not a
  // listener and so stays at 0.
  EXPECT_EQ(h.line(kDbRow).count, 0);
  EXPECT_EQ(h.line(kWebPeer1).count, 0);
  // Row 0 is the LISTENING title and row 1 the first port, so the two sections of the vertical
  // header show both heights.
  EXPECT_EQ(h.table->tableView()->verticalHeader()->sectionSize(0), PortColumn::kSectionHeight);
  EXPECT_EQ(h.table->tableView()->verticalHeader()->sectionSize(1), PortColumn::kRowHeight);

  // A chosen filter: one flat list, no titles; a section without rows shows no title.
  h.store->setPortFilter(PortFilter::listening);
  EXPECT_TRUE(h.idle());
  EXPECT_EQ(h.shape(), (QStringList{"p:" + kDns, "p:" + kWebRow, "p:" + kDbRow, "n"}));
  h.store->setPortFilter(PortFilter::all);
  // No listener belongs to "worker", so the LISTENING title goes with its rows. The root note
  // stays although "locked" does not match the search either.
  h.store->setSearchText(QStringLiteral("worker"));
  EXPECT_TRUE(h.idle());
  EXPECT_EQ(h.shape(), (QStringList{"s:ESTABLISHED", "p:" + kWorker1, "p:" + kWorker2, "n"}));
}

TEST(PortsTable, GroupsWithHeadersExpansionAndSearch) {
  PortsHarness h;
  // What makes a group is its number of sockets, not of processes: web is a single process with
  // three sockets and gets a header, while db and dns have one socket each and stay plain rows.
  // The two worker processes share one group because the key is built from the name.
  h.open(GroupMode::app);
  const QString workers = QStringLiteral("name:worker");
  const QString web = QStringLiteral("name:web");
  // Groups sorted by title; a group of one is a plain row.
  EXPECT_EQ(h.shape(), (QStringList{"p:" + kDbRow, "p:" + kDns, "h:" + web, "h:" + workers}));
  // Grouped lines alternate over the whole list: db 0, dns 1, web 2, worker 3. Even positions are
  // plain, so web is plain and worker alternate; the two children opened below land on 4 and 5.
  EXPECT_TRUE(h.line("group:" + web).isAlternate == false);
  EXPECT_TRUE(h.line("group:" + workers).isAlternate);

  h.store->setGroup(workers, true);
  EXPECT_TRUE(h.idle());
  EXPECT_EQ(h.shape(), (QStringList{"p:" + kDbRow, "p:" + kDns, "h:" + web, "h:" + workers, "p:" + kWorker1, "p:" + kWorker2}));
  EXPECT_EQ(h.line(kWorker1).indent, PortColumn::kChildIndent);
  EXPECT_EQ(h.line(kDbRow).indent, PortColumn::kChevronRoom);  // in line with the headers' icons
  // Alternation counts the headers too.
  EXPECT_FALSE(h.line(kWorker1).isAlternate);
  EXPECT_TRUE(h.line(kWorker2).isAlternate);

  // A search opens every group.
  h.store->setSearchText(QStringLiteral("web"));
  EXPECT_TRUE(h.idle());
  EXPECT_EQ(h.shape(), (QStringList{"h:" + web, "p:" + kWebRow, "p:" + kWebPeer1, "p:" + kWebPeer2}));
}

// The two colours agree on a warning for an exposed address but differ on loopback, where the port
// takes the accent and the address the secondary text colour. An empty address counts as exposed,
// so an unknown binding is not shown as local.
TEST(PortsTable, RowColoursAndWordsFollowLoopbackAndCounts) {
  struct Case {
    const char* address;
    bool loopback;
  };
  // The resolver on 127.0.0.53 and the rest of 127/8 are loopback, not network-exposed.
  const Case cases[] = {{"127.0.0.1", true},  {"::1", true},  {"localhost", true},     {"127.0.0.53", true},
                        {"0.0.0.0", false},   {"::", false},  {"*", false},            {"192.168.1.4", false},
                        {"", false}};
  for (const Case& c : cases) {
    PortEntry e;
    e.pid = 7;
    e.processName = QStringLiteral("svc");
    e.proto = QStringLiteral("TCP");
    e.localAddress = QString::fromLatin1(c.address);
    e.localPort = 8080;
    e.state = QStringLiteral("LISTEN");
    e.isListening = true;
    SCOPED_TRACE(c.address);
    EXPECT_EQ(PortRow::portColor(e), c.loopback ? Theme::accent() : Theme::warn());
    EXPECT_EQ(PortRow::bindColor(e), c.loopback ? Theme::textSecondary() : Theme::warn());
    EXPECT_EQ(PortRow::accessibilityLabel(e).contains(QStringLiteral(", reachable from your local network")),
              !c.loopback);
  }
  // Zero is a dash in the faintest colour instead of "0 conns", and one takes the singular.
  EXPECT_EQ(PortRow::connectionsText(0), QStringLiteral("—"));
  EXPECT_EQ(PortRow::connectionsColor(0), Theme::textTertiary());
  EXPECT_EQ(PortRow::connectionsText(1), QStringLiteral("1 conn"));
  EXPECT_EQ(PortRow::connectionsText(12), QStringLiteral("12 conns"));
  EXPECT_EQ(PortRow::connectionsColor(3), Theme::textSecondary());
  PortEntry e;
  e.pid = 10;
  e.processName = QStringLiteral("web");
  e.proto = QStringLiteral("TCP");
  e.localAddress = QStringLiteral("*");
  e.localPort = 80;
  e.state = QStringLiteral("LISTEN");
  EXPECT_EQ(PortRow::accessibilityLabel(e),
            QStringLiteral("Port 80, TCP, bound to *, LISTEN, reachable from your local network, web, PID 10"));
}

TEST(PortsTable, ChipsAndGroupMenuWriteTheStore) {
  PortsHarness h;
  h.open();
  PortsFilterBar* bar = h.table->filterBar();
  EXPECT_EQ(h.table->label(PortFilter::all), QStringLiteral("All"));
  EXPECT_EQ(h.table->label(PortFilter::listening), QStringLiteral("Listening · 3"));
  EXPECT_EQ(h.table->label(PortFilter::established), QStringLiteral("Established · 4"));
  // This chip carries no count, unlike Listening and Established.
  EXPECT_EQ(h.table->label(PortFilter::localhost), QStringLiteral("Localhost only"));
  EXPECT_TRUE(bar->chip(PortFilter::all)->isSelected());

  // Counts cover the whole list, whatever the search or the chosen chip.
  QTest::mouseClick(bar->chip(PortFilter::established), Qt::LeftButton);
  // The search leaves one listener, web's, and the chosen chip leaves none, yet the Listening chip
  // must still say 3.
  h.store->setSearchText(QStringLiteral("web"));
  EXPECT_TRUE(h.idle());
  EXPECT_EQ(h.store->portFilter(), PortFilter::established);
  EXPECT_TRUE(bar->chip(PortFilter::established)->isSelected());
  EXPECT_FALSE(bar->chip(PortFilter::all)->isSelected());
  EXPECT_EQ(bar->chip(PortFilter::listening)->text(), QStringLiteral("Listening · 3"));
  EXPECT_EQ(bar->chip(PortFilter::established)->foreground(), Theme::accent());
  // A chip click focuses the table as well.
  EXPECT_TRUE(h.table->hasFocus());

  EXPECT_EQ(bar->groupButton()->text(), QStringLiteral("Group by · None"));
  EXPECT_FALSE(bar->groupButton()->isSelected());
  // The action is found by its text, so a renamed menu entry triggers nothing and the expectations
  // below fail. There is no idle() after the trigger: the store and the button must have changed
  // by the time it returns.
  for (QAction* action : bar->groupMenu()->actions())
    if (action->text() == QStringLiteral("By App")) action->trigger();
  EXPECT_EQ(h.store->groupMode(), GroupMode::app);
  EXPECT_EQ(bar->groupButton()->text(), QStringLiteral("Group by · By App"));
  EXPECT_TRUE(bar->groupButton()->isSelected());
  EXPECT_EQ(bar->groupButton()->foreground(), Theme::accent());
}

TEST(PortsTable, HeaderClicksSortThroughTheStore) {
  PortsHarness h;
  h.open();
  SortHeader* header = h.table->header();
  // A new store sorts by column 0, the port, ascending. Of the eight columns only the sorted one
  // has a chevron.
  EXPECT_EQ(header->chevron(0), QStringLiteral("chevron.up"));
  for (int i = 1; i < 8; ++i) EXPECT_TRUE(header->chevron(i).isEmpty());

  // The click is aimed at the title's own rectangle, so the test does not depend on column widths.
  const auto clickTitle = [&](int column) {
    QTest::mouseClick(header, Qt::LeftButton, Qt::NoModifier, header->titleRect(column).center().toPoint());
    EXPECT_TRUE(h.idle());
  };
  clickTitle(1);  // Process
  EXPECT_EQ(h.store->portSortOrder(), (PortSortOrder{{PortSortKey::process, SortOrder::forward}}));
  // A second click on the sorted column reverses it; the click on PID further down starts at
  // forward again instead of inheriting the reversed direction.
  clickTitle(1);
  EXPECT_EQ(h.store->portSortOrder(), (PortSortOrder{{PortSortKey::process, SortOrder::reverse}}));
  EXPECT_EQ(header->chevron(1), QStringLiteral("chevron.down"));
  EXPECT_TRUE(header->isHighlighted(1));
  clickTitle(2);  // PID, ascending after another column
  EXPECT_EQ(h.store->portSortOrder(), (PortSortOrder{{PortSortKey::pid, SortOrder::forward}}));
  // The order set by the previous click must survive, so a column that does not sort leaves the
  // store alone rather than clearing its order.
  clickTitle(7);  // Traffic never sorts
  EXPECT_EQ(h.store->portSortOrder(), (PortSortOrder{{PortSortKey::pid, SortOrder::forward}}));
  clickTitle(6);  // Remote
  EXPECT_EQ(h.store->portSortOrder(), (PortSortOrder{{PortSortKey::remote, SortOrder::forward}}));

  // An empty order is allowed and highlights no column. The next click on a title then starts
  // forward, as it does after another column.
  h.store->setPortSortOrder({});
  for (int i = 0; i < 8; ++i) EXPECT_FALSE(header->isHighlighted(i));
  clickTitle(4);
  EXPECT_EQ(h.store->portSortOrder(), (PortSortOrder{{PortSortKey::localAddress, SortOrder::forward}}));
  // The minimum width is pinned as a literal, so a change that alters the result has to be made
  // here as well.
  EXPECT_EQ(PortColumn::tableMinWidth(), 954);
}

TEST(PortsTable, KeysStepJumpAndStayWithoutWrapping) {
  PortsHarness h;
  // The listening filter leaves three rows to step through, by port: dns 53, web 80, db 5432.
  h.open(GroupMode::none, PortFilter::listening);
  EXPECT_TRUE(h.table->isFocused());
  // Nothing is selected yet, so the first Down takes the first row.
  h.key(Qt::Key_Down);
  EXPECT_EQ(h.store->portSelection(), kDns);
  h.key(Qt::Key_Up);  // first row: stays
  EXPECT_EQ(h.store->portSelection(), kDns);
  h.key(Qt::Key_Down);
  EXPECT_EQ(h.store->portSelection(), kWebRow);
  EXPECT_EQ(h.store->selection(), 10);  // the owner follows
  // Control does not turn the step into a jump. This press would not show a jump on its own, since
  // db is both the next row and the last one.
  h.key(Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(h.store->portSelection(), kDbRow);
  h.key(Qt::Key_Down);  // last row: stays
  EXPECT_EQ(h.store->portSelection(), kDbRow);
  h.key(Qt::Key_Home);
  EXPECT_EQ(h.store->portSelection(), kDns);
  h.key(Qt::Key_End);
  EXPECT_EQ(h.store->portSelection(), kDbRow);

  // A selection that is not listed: Up takes the last row, Down the first.
  h.store->setPortSelection(kWorker1);
  h.key(Qt::Key_Up);
  EXPECT_EQ(h.store->portSelection(), kDbRow);
  h.store->setPortSelection(std::nullopt);
  h.key(Qt::Key_Up);
  EXPECT_EQ(h.store->portSelection(), kDbRow);

  // Without grouping Left and Right do nothing.
  h.key(Qt::Key_Left);
  h.key(Qt::Key_Right);
  EXPECT_TRUE(h.store->expandedGroups().isEmpty());

  // On an empty list the keys change nothing and Home and End are still taken.
  h.store->setSearchText(QStringLiteral("nothing-matches"));
  EXPECT_TRUE(h.idle());
  EXPECT_TRUE(h.table->showsEmptyState());
  for (int key : {Qt::Key_Home, Qt::Key_End}) {
    // The event is built and sent by hand because key() gives no way to see whether it was
    // accepted. A key the table ignored would travel on to its parent or be used elsewhere.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(h.table.get(), &press);
    EXPECT_TRUE(press.isAccepted());
  }
  // The search hid the selected row, which clears the selection; Down finds nothing to select.
  h.key(Qt::Key_Down);
  EXPECT_EQ(h.store->portSelection(), std::nullopt);
}

TEST(PortsTable, GroupedKeysSkipHeadersAndFoldTheSelectedGroup) {
  PortsHarness h;
  h.open(GroupMode::app);
  const QString workers = QStringLiteral("name:worker");
  h.store->setGroup(workers, true);
  EXPECT_TRUE(h.idle());
  // Headers are not stops for the keyboard, and the three rows of the closed web group are missing
  // because they are not shown.
  EXPECT_EQ(h.table->navigationIDs(), (QStringList{kDbRow, kDns, kWorker1, kWorker2}));
  h.store->setPortSelection(kDns);
  h.key(Qt::Key_Down);  // over the collapsed web header
  EXPECT_EQ(h.store->portSelection(), kWorker1);

  h.key(Qt::Key_Left);  // folds the member's group; the selection stays on the hidden row
  EXPECT_FALSE(h.store->expandedGroups().contains(workers));
  EXPECT_EQ(h.store->portSelection(), kWorker1);
  EXPECT_FALSE(h.table->navigationIDs().contains(kWorker1));
  // Right works from the selection's group even though the selected row is hidden, so Left
  // followed by Right gets back to where it began.
  h.key(Qt::Key_Right);
  EXPECT_TRUE(h.store->expandedGroups().contains(workers));

  // A single row's group toggles its key with no visible change.
  h.store->setPortSelection(kDbRow);
  h.key(Qt::Key_Right);
  EXPECT_TRUE(h.store->expandedGroups().contains(QStringLiteral("name:db")));
  h.key(Qt::Key_Left);
  EXPECT_FALSE(h.store->expandedGroups().contains(QStringLiteral("name:db")));

  // During a search Right does nothing and Left only drops the key.
  h.store->setSearchText(QStringLiteral("worker"));
  h.store->setPortSelection(kWorker2);
  EXPECT_TRUE(h.idle());
  h.key(Qt::Key_Left);
  EXPECT_FALSE(h.store->expandedGroups().contains(workers));
  h.key(Qt::Key_Right);
  EXPECT_FALSE(h.store->expandedGroups().contains(workers));
}

// A port selection the search hides is dropped alone: a process chosen since in Processes stays.
TEST(PortsTable, AHiddenPortSelectionKeepsTheProcessSelection) {
  PortsHarness h;
  h.open();
  // Selecting a port also selects its owner, here pid 20. The steps after this move the process
  // selection to 30 while the port selection still points at db.
  h.store->setPortSelection(kDbRow);
  EXPECT_EQ(h.store->selection(), 20);
  h.store->setMode(AppMode::processes);
  h.store->setSelection(30);
  // The search matches pid 30 but hides db's row. If dropping the port selection also wrote its
  // owner, the selection of 30 would be lost, which the last expectation rules out.
  h.store->setSearchText(QStringLiteral("dns"));
  EXPECT_TRUE(h.idle());
  ASSERT_TRUE(testsupport::waitUntil([&] { return !h.store->portSelection(); }));
  EXPECT_EQ(h.store->selection(), 30);
}

TEST(PortsTable, ClicksSelectRowsAndFoldGroups) {
  PortsHarness h;
  h.open(GroupMode::app);
  h.click(kDbRow);
  EXPECT_EQ(h.store->portSelection(), kDbRow);
  EXPECT_EQ(h.store->selection(), 20);
  // Clicking the selected row again keeps it selected; a click is not a toggle.
  h.click(kDbRow);
  EXPECT_EQ(h.store->portSelection(), kDbRow);

  h.click(QStringLiteral("group:name:worker"));
  EXPECT_EQ(h.store->expandedGroups(), QSet<QString>{QStringLiteral("name:worker")});
  // A modified click sets every header's group to the opposite of this one's state.
  h.click(QStringLiteral("group:name:web"), Qt::ShiftModifier);
  EXPECT_EQ(h.store->expandedGroups(), (QSet<QString>{QStringLiteral("name:worker"), QStringLiteral("name:web")}));
  h.click(QStringLiteral("group:name:web"), Qt::AltModifier);
  EXPECT_TRUE(h.store->expandedGroups().isEmpty());
  // Clicks on headers fold groups but leave the port selection as it was.
  EXPECT_EQ(h.store->portSelection(), kDbRow);
}

TEST(PortsTable, EmptyStateNamesTheRootNote) {
  PortsHarness h;
  h.open(GroupMode::none, PortFilter::all, true);
  h.store->setSearchText(QStringLiteral("nothing-matches"));
  EXPECT_TRUE(h.idle());
  ASSERT_TRUE(h.table->showsEmptyState());
  EXPECT_TRUE(h.table->emptyState()->isVisible());
  // The typed text sits between U+2068 and U+2069, which isolate its direction, so right-to-left
  // input cannot reorder the quotation marks around it.
  EXPECT_EQ(h.table->emptyState()->title(), QStringLiteral("No ports match \u201C\u2068nothing-matches\u2069\u201D"));
  // The note line has no place in an empty list, so the same sentence is appended to the
  // description on a line of its own.
  EXPECT_EQ(h.table->emptyState()->description(),
            QStringLiteral("The search applies to every view.\n1 process needs root to inspect its sockets"));
  // The filter bar and the header stay visible over an empty list, so the filter can still be
  // changed from there.
  EXPECT_TRUE(h.table->filterBar()->isVisible());
  EXPECT_TRUE(h.table->header()->isVisible());
  EXPECT_EQ(PortsTableView::rootCaveat(3), QStringLiteral("3 processes need root to inspect their sockets"));
}

// A socket no listed process holds is a row of its own: "needs root" (or "no process") in the
// process column, no pid, its uid's user; the root note says whose listeners' owners it hides,
// the exposure count counts the listener, and a connection is counted as connections are.
TEST(PortsTable, ListsSocketsWhoseOwnerIsHidden) {
  PortsHarness h;
  h.open(GroupMode::none, PortFilter::all, true);
  {
    // The lock covers just the write of the next scan's data. The block ends before refreshNow(),
    // so the scan does not run while the test holds the mutex.
    std::lock_guard lock(h.machine->mutex);
    h.machine->next.hiddenSockets = {
        {SocketInfo{0, QStringLiteral("TCP"), QStringLiteral("*"), 2024, QStringLiteral("*"), 0, QStringLiteral("LISTEN"), true},
         0, true},
        {SocketInfo{0, QStringLiteral("TCP"), QStringLiteral("127.0.0.1"), 631, QStringLiteral("*"), 0,
                    QStringLiteral("LISTEN"), true},
         0, true},
        {SocketInfo{0, QStringLiteral("TCP"), QStringLiteral("192.168.1.20"), 2024, QStringLiteral("192.168.1.44"),
                    50412, QStringLiteral("ESTABLISHED"), false},
         0, true}};
  }
  ASSERT_TRUE(h.refreshNow());
  EXPECT_TRUE(h.idle());
  // A socket without a known owner takes pid 0 in its id, while pidText() shows a dash in place of
  // the 0.
  const QString hidden = QStringLiteral("0/TCP/*:2024/*:*");
  // This reference is used down to the label check below, which works because nothing refreshes
  // the table in between.
  const PortsTableLine& line = h.line(hidden);
  EXPECT_EQ(line.entry.processName, QStringLiteral("needs root"));
  EXPECT_EQ(line.entry.user, QStringLiteral("root"));
  EXPECT_EQ(line.entry.pidText(), QStringLiteral("\u2014"));
  EXPECT_EQ(line.count, 1);  // the hidden connection on its port
  EXPECT_TRUE(h.shape().contains(QStringLiteral("p:0/TCP/127.0.0.1:631/*:*")));
  const PortsTableLine& connection = h.line(QStringLiteral("0/TCP/192.168.1.20:2024/192.168.1.44:50412"));
  EXPECT_EQ(connection.entry.processName, QStringLiteral("needs root"));
  EXPECT_EQ(connection.entry.remoteText(), QStringLiteral("192.168.1.44:50412"));
  EXPECT_EQ(h.line("section:ESTABLISHED").count, 5);
  EXPECT_EQ(h.table->label(PortFilter::established), QStringLiteral("Established · 5"));
  // The two parts count different things: the process is the inaccessible "locked", and the
  // listeners are those on 2024 and 631. The hidden connection adds nothing here.
  EXPECT_EQ(h.table->rootCaveat(),
            QStringLiteral("1 process needs root to inspect its sockets \u00B7 the owners of 2 listeners are hidden"));
  EXPECT_EQ(PortsTableView::rootCaveat(3, 1),
            QStringLiteral("3 processes need root to inspect their sockets \u00B7 the owner of 1 listener is hidden"));
  // web's *:80 and the hidden *:2024; loopback stays out.
  EXPECT_EQ(TriageView::exposedCount(h.store->ports()), 2);
  // With no pid to read out, the label ends with the user in the place where other rows have "PID
  // 10".
  EXPECT_EQ(PortRow::accessibilityLabel(line.entry),
            QStringLiteral("Port 2024, TCP, bound to *, LISTEN, reachable from your local network, needs root, root"));
  h.click(hidden);
  EXPECT_EQ(h.store->portSelection(), hidden);
}

// A shown Ports table listing every socket: web listens on 80, db on 5432.
struct HeldPortsTable {
  // Declared before the table so that it is destroyed after it; the view refers to this harness's
  // store.
  StoreHarness h;
  std::unique_ptr<PortsTableView> table;

  HeldPortsTable() {
    h.setScan({process(10, "web"), process(20, "db")}, {{10, {listener(3, 80)}}, {20, {listener(3, 5432)}}});
    h.make();
    h.store->setInterval(RefreshInterval::paused);
    h.store->setPortFilter(PortFilter::all);
    EXPECT_TRUE(h.refreshNow());
    table = std::make_unique<PortsTableView>(*h.store);
    table->resize(1000, 600);
    table->show();
    EXPECT_TRUE(h.idle());
  }
  // Section titles are included with their own ids, so a comparison covers each line on screen and
  // its position.
  QStringList ids() const {
    QStringList out;
    for (const PortsTableLine& line : table->lines()) out.append(line.id());
    return out;
  }
};

// A line under a hovering pointer stays where it is through a refresh; the new order comes when
// the pointer leaves.
TEST(PortsTable, APortLineStaysUnderThePointerUntilItLeaves) {
  HeldPortsTable t;
  StoreHarness& h = t.h;
  PortsTableView& table = *t.table;
  const QString web = QStringLiteral("10/TCP/*:80/*:*");
  const QString db = QStringLiteral("20/TCP/*:5432/*:*");
  const QString ssh = QStringLiteral("20/TCP/*:22/*:*");
  const QString telnet = QStringLiteral("20/TCP/*:23/*:*");
  const auto ids = [&] { return t.ids(); };
  ASSERT_EQ(ids(), (QStringList{"section:LISTENING", web, db}));
  // Taken before the refresh, as the position that db's line has to keep.
  const QRect aimed = table.lineRect(db);
  pointerhover::hover(table.tableView(), aimed.center());

  // Listeners on 22 and 23 would come first; the one on 80 closes.
  h.setScan({process(10, "web"), process(20, "db")},
            {{20, {listener(3, 5432), listener(4, 22), listener(5, 23)}}});
  ASSERT_TRUE(h.refreshNow());
  EXPECT_TRUE(h.idle());
  EXPECT_EQ(table.lineRect(db), aimed);
  EXPECT_EQ(ids(), (QStringList{"section:LISTENING", web, db}));
  // The closed socket's line selects nothing; the aimed-at one is selected.
  QTest::mouseClick(table.tableView()->viewport(), Qt::LeftButton, {}, table.lineRect(web).center());
  EXPECT_TRUE(h.idle());
  EXPECT_EQ(h.store->portSelection(), std::nullopt);
  QTest::mouseClick(table.tableView()->viewport(), Qt::LeftButton, {}, aimed.center());
  EXPECT_TRUE(h.idle());
  EXPECT_EQ(h.store->portSelection(), db);

  pointerhover::leave(table.tableView());
  // The held order is released some time after the pointer leaves, so the test polls for it. Port
  // 80 disappears and 22 and 23 come in ahead of db.
  EXPECT_TRUE(testsupport::waitUntil([&] { return ids() == QStringList{"section:LISTENING", ssh, telnet, db}; }));
  EXPECT_EQ(h.store->portSelection(), db);
}

// A pointer lying at rest over the lines holds none: the next refresh shows the new order.
TEST(PortsTable, APointerAtRestLetsTheLinesFollowTheirOrder) {
  HeldPortsTable t;
  const QString db = QStringLiteral("20/TCP/*:5432/*:*");
  pointerhover::hover(t.table->tableView(), t.table->lineRect(db).center());
  // Moving the clock on after the hover makes the pointer count as at rest by the time of the
  // refresh. The test above leaves the clock alone, and there the lines are held.
  t.h.clock->advance(1);
  t.h.setScan({process(10, "web"), process(20, "db")}, {{20, {listener(3, 5432), listener(4, 22)}}});
  ASSERT_TRUE(t.h.refreshNow());
  EXPECT_TRUE(t.h.idle());
  // Here db keeps row 2 in either order, since one listener closes and one opens. The ids show the
  // difference: row 1 is the new port 22 and no longer port 80.
  EXPECT_EQ(t.ids(), (QStringList{"section:LISTENING", "20/TCP/*:22/*:*", db}));
  pointerhover::leave(t.table->tableView());
}

}  // namespace

// The title blames the search only if there are ports it could have hidden; without any, even an
// active search gives "No Ports" and no button. Each case builds its own harness, so no search or
// selection carries over.
TEST(PortsTable, AnEmptyListNamesTheSearchThatEmptiedItAndClearsIt) {
  struct Case {
    const char* name;
    bool anyPorts;
    QString search;
    QString title;
    bool offersClear;
  };
  const Case cases[] = {
      {"no sockets at all", false, QString(), "No Ports", false},
      {"no sockets, a search", false, "bash", "No Ports", false},
      {"a search from another view", true, "bash", "No ports match \u201C\u2068bash\u2069\u201D", true},
      {"spaces around it are not shown", true, "  bash\t", "No ports match \u201C\u2068bash\u2069\u201D", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PortsHarness h;
    if (c.anyPorts) {
      h.open();
    } else {
      // A process without sockets gives an empty list. The set-up is repeated by hand because
      // open() always scans processes that have sockets.
      h.setScan({process(10, "quiet")});
      h.make();
      h.store->setInterval(RefreshInterval::paused);
      EXPECT_TRUE(h.refreshNow());
      h.table = std::make_unique<PortsTableView>(*h.store);
      h.table->resize(1000, 600);
      h.table->show();
    }
    h.store->setSearchText(c.search);
    EXPECT_TRUE(h.idle());
    ASSERT_TRUE(h.table->showsEmptyState());
    EXPECT_EQ(h.table->emptyState()->title(), c.title);
    QPushButton* clear = h.table->emptyState()->actionButton();
    // Whether the button exists is itself the expectation. When it is rightly absent the case ends
    // here, since the remaining steps need it.
    ASSERT_EQ(clear != nullptr, c.offersClear);
    if (!clear) continue;
    EXPECT_TRUE(clear->isVisible());
    EXPECT_EQ(clear->text(), QStringLiteral("Clear Search"));
    // Read before the click, so the check below finds exactly one new request to focus the search
    // field and does not depend on earlier ones.
    const int focusRequests = h.store->searchFocusRequest();
    clear->click();
    EXPECT_TRUE(h.idle());
    EXPECT_EQ(h.store->searchText(), QString());
    EXPECT_EQ(h.store->searchFocusRequest(), focusRequests + 1);
    EXPECT_FALSE(h.table->showsEmptyState());
  }
}
