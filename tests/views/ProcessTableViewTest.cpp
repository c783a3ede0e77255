#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <functional>
#include <random>

#include "viewmodels/StoreFixture.h"
#include "views/PointerHover.h"
#include "views/kit/ColumnFit.h"
#include "views/kit/Theme.h"
#include "views/processes/ProcessColumn.h"
#include "views/processes/ProcessGroupRow.h"
#include "views/processes/ProcessRow.h"
#include "views/processes/ProcessTableModel.h"
#include "views/processes/ProcessTableView.h"

using namespace storetest;

namespace {

using RowKind = ProcessTableItem::Kind;

// A table over a fake machine, shown, sorted by name so the order is known.
struct TableHarness : StoreHarness {
  std::unique_ptr<ProcessTableView> table;

  void open(const QList<ProcessEntry>& processes, GroupMode grouping = GroupMode::none) {
    setScan(processes);
    make();
    store->setInterval(RefreshInterval::paused);
    store->setSortOrder({{ProcessSortKey::name, SortOrder::forward}});
    store->setGroupMode(grouping);
    EXPECT_TRUE(refreshNow());
    table = std::make_unique<ProcessTableView>(*store);
    table->resize(1000, 600);
    table->show();
    EXPECT_TRUE(idle());
  }

  void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(table->tableView(), Qt::Key(key), modifiers);
    EXPECT_TRUE(idle());
  }

  QStringList ids() {
    QStringList out;
    for (const ProcessTableItem& item : table->items()) out.append(item.id());
    return out;
  }
};

// alpha, beta, three gamma (one group when grouped), delta.
QList<ProcessEntry> lettered() {
  return {process(10, "alpha"), process(20, "beta"), process(30, "gamma"),
          process(31, "gamma"), process(32, "gamma"), process(40, "delta")};
}

TEST(ProcessTable, FlattensGroupsWithExpansionAndSearch) {
  TableHarness h;
  h.open(lettered(), GroupMode::app);
  EXPECT_EQ(h.ids(), (QStringList{"p10", "p20", "p40", "gname:gamma"}));
  EXPECT_EQ(h.table->tableModel()->groupKeys(), QStringList{"name:gamma"});

  h.store->setGroup(QStringLiteral("name:gamma"), true);
  EXPECT_TRUE(h.idle());
  EXPECT_EQ(h.ids(), (QStringList{"p10", "p20", "p40", "gname:gamma", "p30", "p31", "p32"}));
  EXPECT_EQ(h.table->items()[4].kind, RowKind::child);

  // Any search shows every member, whatever was expanded.
  h.store->setGroup(QStringLiteral("name:gamma"), false);
  h.store->setSearchText(QStringLiteral("gamma"));
  EXPECT_TRUE(h.idle());
  EXPECT_EQ(h.ids(), (QStringList{"gname:gamma", "p30", "p31", "p32"}));
}

TEST(ProcessTable, EmptyStateOnlyWhenProcessesAreHiddenBySearchOrFilter) {
  TableHarness h;
  h.open(lettered());
  struct Case {
    QString search;
    bool onlyListening;
    bool empty;
  };
  const Case cases[] = {
      {"nothing-matches", false, true},
      {"   ", false, false},  // spaces alone are no search
      {"", true, true},        // no process listens
      {"alpha", false, false},
  };
  for (const Case& c : cases) {
    h.store->setSearchText(c.search);
    h.store->setOnlyListening(c.onlyListening);
    EXPECT_TRUE(h.idle());
    EXPECT_EQ(h.table->showsEmptyState(), c.empty) << c.search.toStdString();
  }

  // A store that has not scanned yet shows the bare table, search or not.
  StoreHarness fresh;
  fresh.make();
  fresh.store->setSearchText(QStringLiteral("x"));
  ProcessTableView table(*fresh.store);
  EXPECT_FALSE(table.showsEmptyState());
}

TEST(ProcessTable, SearchFeedbackSlotsTakeTheirWidgets) {
  TableHarness h;
  h.open(lettered());
  auto* warning = new QWidget;
  auto* empty = new QWidget;
  h.table->setQueryWarning(warning);
  h.table->setSearchEmptyState(empty);
  EXPECT_EQ(h.table->queryWarning(), warning);
  EXPECT_TRUE(h.table->isAncestorOf(warning));
  h.store->setSearchText(QStringLiteral("nothing-matches"));
  EXPECT_TRUE(h.idle());
  EXPECT_TRUE(empty->isVisible());
  EXPECT_FALSE(h.table->tableView()->isVisible());
  EXPECT_TRUE(warning->isVisible());
}

TEST(ProcessTable, HeaderClicksSortThroughTheStore) {
  TableHarness h;
  h.open(lettered());
  const ProcessColumn& name = ProcessColumn::all()[0];
  const ProcessColumn& cpu = ProcessColumn::all()[3];
  h.table->toggleSort(cpu);
  EXPECT_EQ(h.store->sortOrder(), (ProcessSortOrder{{ProcessSortKey::cpu, SortOrder::reverse}}));
  h.table->toggleSort(cpu);
  EXPECT_EQ(h.store->sortOrder(), (ProcessSortOrder{{ProcessSortKey::cpu, SortOrder::forward}}));
  EXPECT_TRUE(h.table->ascending());
  h.table->toggleSort(name);
  EXPECT_EQ(h.store->sortOrder(), (ProcessSortOrder{{ProcessSortKey::name, SortOrder::forward}}));
  EXPECT_TRUE(h.table->isSorted(name));
  EXPECT_FALSE(h.table->isSorted(cpu));
  EXPECT_EQ(ProcessColumn::tableMinWidth(), 950);
}

TEST(ProcessTable, KeyboardNavigation) {
  TableHarness h;
  h.open(lettered(), GroupMode::app);  // alpha, beta, delta, [gamma ×3]
  const auto selected = [&h] { return h.store->selection(); };

  // No selection: down takes the first process row, up the last.
  h.key(Qt::Key_Down);
  EXPECT_EQ(selected(), 10);
  h.store->setSelection(std::nullopt);
  h.key(Qt::Key_Up);
  EXPECT_EQ(selected(), 40);  // the collapsed group's header is skipped

  // Down on the last process row does nothing; down from delta over a collapsed group neither.
  h.key(Qt::Key_Down);
  EXPECT_EQ(selected(), 40);

  // Expanded, the walk skips the header and reaches the first member.
  h.store->setGroup(QStringLiteral("name:gamma"), true);
  h.key(Qt::Key_Down);
  EXPECT_EQ(selected(), 30);

  // A member hidden in a collapsed group stands at its header: up goes to delta, right expands.
  h.store->setGroup(QStringLiteral("name:gamma"), false);
  h.store->setSelection(31);
  EXPECT_TRUE(h.idle());
  EXPECT_EQ(h.table->currentIndex(), 3);
  EXPECT_EQ(h.table->groupKey(), QStringLiteral("name:gamma"));
  h.key(Qt::Key_Right);
  EXPECT_TRUE(h.store->isGroupExpanded(QStringLiteral("name:gamma")));
  EXPECT_EQ(selected(), 31);
  h.key(Qt::Key_Left);
  EXPECT_FALSE(h.store->isGroupExpanded(QStringLiteral("name:gamma")));
  EXPECT_EQ(selected(), 31);
  h.key(Qt::Key_Up);
  EXPECT_EQ(selected(), 40);

  // Left and right do nothing for a process outside any group.
  h.key(Qt::Key_Right);
  EXPECT_TRUE(h.store->expandedGroups().isEmpty());

  // Home, End, Ctrl+Up, Ctrl+Down.
  h.key(Qt::Key_Home);
  EXPECT_EQ(selected(), 10);
  h.key(Qt::Key_End);
  EXPECT_EQ(selected(), 40);
  h.key(Qt::Key_Up, Qt::ControlModifier);
  EXPECT_EQ(selected(), 10);
  h.key(Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(selected(), 40);
}

TEST(ProcessTable, JumpsChangeNothingWhenOnlyHeadersShow) {
  TableHarness h;
  h.open({process(30, "gamma"), process(31, "gamma"), process(50, "omega"), process(51, "omega")}, GroupMode::app);
  ASSERT_EQ(h.ids(), (QStringList{"gname:gamma", "gname:omega"}));
  for (int key : {Qt::Key_Home, Qt::Key_End, Qt::Key_Down, Qt::Key_Up}) {
    h.key(key);
    EXPECT_EQ(h.store->selection(), std::nullopt);
  }
  h.key(Qt::Key_Up, Qt::ControlModifier);
  h.key(Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(h.store->selection(), std::nullopt);
}

TEST(ProcessTable, ClicksSelectRowsAndFoldGroups) {
  TableHarness h;
  h.open({process(10, "alpha"), process(30, "gamma"), process(31, "gamma"), process(50, "omega"),
          process(51, "omega")},
         GroupMode::app);
  QTableView* view = h.table->tableView();
  const auto click = [&](int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, view->visualRect(view->model()->index(row, 1)).center());
    EXPECT_TRUE(h.idle());
  };
  click(0);
  EXPECT_EQ(h.store->selection(), 10);
  click(1);  // gamma's header
  EXPECT_TRUE(h.store->isGroupExpanded(QStringLiteral("name:gamma")));
  EXPECT_FALSE(h.store->isGroupExpanded(QStringLiteral("name:omega")));
  // Shift-click (as Alt-click) gives every group the opposite of this one's state.
  click(int(h.ids().indexOf("gname:omega")), Qt::ShiftModifier);
  EXPECT_TRUE(h.store->isGroupExpanded(QStringLiteral("name:omega")));
  EXPECT_TRUE(h.store->isGroupExpanded(QStringLiteral("name:gamma")));
  click(1, Qt::AltModifier);
  EXPECT_TRUE(h.store->expandedGroups().isEmpty());
}

TEST(ProcessTable, SelectionStaysSelectedAndInViewThroughChurn) {
  TableHarness h;
  std::mt19937 random(7);
  QList<ProcessEntry> all;
  for (int i = 0; i < 300; ++i) {
    ProcessEntry e = process(1000 + i, QStringLiteral("proc%1").arg(i));
    e.cpu = double(random() % 1000) / 10.0;
    all.append(e);
  }
  h.open(all);
  h.store->setSortOrder({{ProcessSortKey::cpu, SortOrder::reverse}});
  EXPECT_TRUE(h.idle());
  const qint32 chosen = 1150;
  h.table->select(chosen);
  EXPECT_TRUE(h.idle());
  QTableView* view = h.table->tableView();
  const auto rowOf = [&] { return h.table->tableModel()->row(QStringLiteral("p1150")); };
  int lastY = view->visualRect(view->model()->index(rowOf(), 0)).top();

  int next = 2000;
  for (int round = 0; round < 10; ++round) {
    // Five processes end, five start, and every CPU figure moves, so the order changes.
    for (int k = 0; k < 5; ++k) {
      qsizetype at = random() % all.size();
      if (all[at].pid == chosen) at = (at + 1) % all.size();
      all.removeAt(at);
      ProcessEntry e = process(next, QStringLiteral("new%1").arg(next));
      ++next;
      all.insert(random() % all.size(), e);
    }
    for (ProcessEntry& e : all) e.cpu = double(random() % 1000) / 10.0;
    h.setScan(all);
    ASSERT_TRUE(h.refreshNow());
    EXPECT_TRUE(h.idle());

    EXPECT_EQ(h.store->selection(), chosen);
    const QModelIndex current = view->selectionModel()->currentIndex();
    ASSERT_TRUE(current.isValid());
    EXPECT_EQ(current.data(ProcessTableModel::ItemIdRole).toString(), QStringLiteral("p1150"));
    EXPECT_TRUE(view->selectionModel()->isRowSelected(rowOf(), {}));
    const QRect rect = view->visualRect(view->model()->index(rowOf(), 0));
    EXPECT_TRUE(view->viewport()->rect().contains(rect)) << "round " << round;
    // It stays where the eye left it, unless the list's end is in the way.
    QScrollBar* bar = view->verticalScrollBar();
    if (bar->value() > 0 && bar->value() < bar->maximum()) {
      EXPECT_EQ(rect.top(), lastY) << "round " << round;
    }
    lastY = rect.top();
  }
  EXPECT_TRUE(view->hasFocus());
}

// Lists that a refresh re-sorts hold the row under a hovering or pressed pointer where it is, so
// that a click lands on the row that was aimed at; the new order comes when the pointer leaves.

enum class Pointer { hovering, pressed };

const char* pointerName(Pointer pointer) { return pointer == Pointer::hovering ? "hovering" : "pressed"; }

// A process using `cpu` percent.
ProcessEntry usingCpu(qint32 pid, const QString& name, double cpu) {
  ProcessEntry e = process(pid, name);
  e.cpu = cpu;
  return e;
}

// A shown process table sorted by CPU, most first.
struct HeldTableHarness : TableHarness {
  void openByCpu(const QList<ProcessEntry>& processes, GroupMode grouping = GroupMode::none) {
    open(processes, grouping);
    store->setSortOrder({{ProcessSortKey::cpu, SortOrder::reverse}});
    EXPECT_TRUE(idle());
  }

  void refresh(const QList<ProcessEntry>& processes) {
    setScan(processes);
    ASSERT_TRUE(refreshNow());
    EXPECT_TRUE(idle());
  }

  QTableView* view() const { return table->tableView(); }
  int row(const QString& id) { return table->tableModel()->row(id); }
  QRect rect(const QString& id) { return view()->visualRect(view()->model()->index(row(id), 1)); }
};

TEST(ProcessTableHold, AProcessRowStaysUnderThePointerUntilItLeaves) {
  for (const Pointer pointer : {Pointer::hovering, Pointer::pressed}) {
    SCOPED_TRACE(pointerName(pointer));
    HeldTableHarness h;
    h.openByCpu({usingCpu(10, "a", 60), usingCpu(20, "b", 50), usingCpu(30, "c", 40), usingCpu(40, "d", 30), usingCpu(50, "e", 20)});
    ASSERT_EQ(h.ids(), (QStringList{"p10", "p20", "p30", "p40", "p50"}));
    const QRect aimed = h.rect("p30");
    pointerhover::hover(h.view(), aimed.center());
    if (pointer == Pointer::pressed) QTest::mousePress(h.view()->viewport(), Qt::LeftButton, {}, aimed.center());

    // The aimed-at process falls to the end, a newcomer would come first, and one above exits.
    const QList<ProcessEntry> next{usingCpu(20, "b", 50), usingCpu(30, "c", 1), usingCpu(40, "d", 30), usingCpu(50, "e", 20),
                                   usingCpu(70, "new", 99)};
    h.refresh(next);
    EXPECT_EQ(h.row("p30"), 2);
    EXPECT_EQ(h.rect("p30"), aimed);
    EXPECT_EQ(h.ids().mid(0, 3), (QStringList{"p10", "p20", "p30"}));
    // The figures still move on.
    EXPECT_EQ(h.table->tableModel()->item(2).entry.cpu, 1);

    if (pointer == Pointer::pressed)
      QTest::mouseRelease(h.view()->viewport(), Qt::LeftButton, {}, aimed.center());
    else
      QTest::mouseClick(h.view()->viewport(), Qt::LeftButton, {}, aimed.center());
    EXPECT_TRUE(h.idle());
    EXPECT_EQ(h.store->selection(), 30);
    EXPECT_EQ(h.rect("p30"), aimed);

    pointerhover::leave(h.view());
    EXPECT_TRUE(testsupport::waitUntil([&] {
      return h.ids() == QStringList{"p70", "p20", "p40", "p50", "p30"};
    }));
    EXPECT_EQ(h.store->selection(), 30);
  }
}

// A pointer lying at rest over the rows holds nothing: the next refresh brings the new order,
// newcomers on top, and drops what exited; moved again, it holds again.
TEST(ProcessTableHold, APointerAtRestLetsTheListFollowItsSort) {
  HeldTableHarness h;
  h.openByCpu({usingCpu(10, "a", 60), usingCpu(20, "b", 50), usingCpu(30, "c", 40), usingCpu(40, "d", 30)});
  pointerhover::hover(h.view(), h.rect("p30").center());
  // Held while it aims, the first refresh keeps the aimed-at row and the one that exited.
  h.refresh({usingCpu(20, "b", 50), usingCpu(30, "c", 1), usingCpu(40, "d", 30), usingCpu(70, "busy", 99)});
  EXPECT_EQ(h.ids().mid(0, 3), (QStringList{"p10", "p20", "p30"}));

  h.clock->advance(1);
  h.refresh({usingCpu(20, "b", 50), usingCpu(30, "c", 1), usingCpu(40, "d", 30), usingCpu(70, "busy", 99),
             usingCpu(80, "busy", 98)});
  EXPECT_EQ(h.ids(), (QStringList{"p70", "p80", "p20", "p40", "p30"}));

  // Moved again, it aims again.
  const QRect aimed = h.rect("p40");
  pointerhover::hover(h.view(), aimed.center());
  h.refresh({usingCpu(20, "b", 50), usingCpu(30, "c", 1), usingCpu(40, "d", 0), usingCpu(70, "busy", 99),
             usingCpu(80, "busy", 98)});
  EXPECT_EQ(h.rect("p40"), aimed);
  QTest::mouseClick(h.view()->viewport(), Qt::LeftButton, {}, aimed.center());
  EXPECT_TRUE(h.idle());
  EXPECT_EQ(h.store->selection(), 40);
  pointerhover::leave(h.view());
}

// A process that exits under the pointer keeps its line until the pointer leaves, but it is
// never taken for a live process: not shown selected, and a click selects it as exited, never
// whichever process takes its pid.
TEST(ProcessTableHold, AProcessThatExitsUnderThePointerIsNotTakenForALiveOne) {
  HeldTableHarness h;
  h.openByCpu({usingCpu(10, "a", 60), usingCpu(20, "b", 50), usingCpu(30, "c", 40)});
  const QRect aimed = h.rect("p20");
  pointerhover::hover(h.view(), aimed.center());
  QTest::mouseClick(h.view()->viewport(), Qt::LeftButton, {}, aimed.center());
  EXPECT_TRUE(h.idle());
  const ProcessIdentity gone = h.store->selectedEntry().value().identity();

  h.refresh({usingCpu(10, "a", 60), usingCpu(30, "c", 80)});
  EXPECT_EQ(h.rect("p20"), aimed);
  EXPECT_FALSE(h.store->selectedEntry().has_value());
  EXPECT_FALSE(h.view()->selectionModel()->hasSelection());
  QTest::mouseClick(h.view()->viewport(), Qt::LeftButton, {}, aimed.center());
  EXPECT_TRUE(h.idle());
  EXPECT_EQ(h.store->selectedProcess(), gone);
  EXPECT_FALSE(h.store->selectedEntry().has_value());

  // Another process takes the pid: the line shows it, and the selection is still the exited one.
  ProcessEntry reborn = usingCpu(20, "reborn", 5);
  reborn.startTime = reborn.startTime.addSecs(60);
  h.refresh({usingCpu(10, "a", 60), reborn, usingCpu(30, "c", 80)});
  EXPECT_EQ(h.table->tableModel()->item(h.row("p20")).entry.name, "reborn");
  EXPECT_EQ(h.store->selectedProcess(), gone);
  EXPECT_FALSE(h.store->isSelected(reborn));
  EXPECT_FALSE(h.view()->selectionModel()->hasSelection());

  pointerhover::leave(h.view());
  EXPECT_TRUE(testsupport::waitUntil([&] { return h.ids() == QStringList{"p30", "p10", "p20"}; }));
}

// Grouped, a group's header stays under the pointer through refreshes and through its own
// folding: its members open right below it.
TEST(ProcessTableHold, AGroupHeaderStaysUnderThePointerAndOpensBelowIt) {
  HeldTableHarness h;
  h.openByCpu({usingCpu(10, "alpha", 60), usingCpu(30, "gamma", 20), usingCpu(31, "gamma", 20), usingCpu(40, "delta", 10),
          usingCpu(50, "omega", 5), usingCpu(51, "omega", 1)},
         GroupMode::app);
  ASSERT_EQ(h.ids(), (QStringList{"p10", "gname:gamma", "p40", "gname:omega"}));
  const QRect aimed = h.rect("gname:gamma");
  pointerhover::hover(h.view(), aimed.center());

  // Gamma would fall below omega, and a newcomer would come first.
  const QList<ProcessEntry> next{usingCpu(10, "alpha", 60), usingCpu(30, "gamma", 0.2), usingCpu(31, "gamma", 0.1),
                                 usingCpu(40, "delta", 10), usingCpu(50, "omega", 5), usingCpu(51, "omega", 1),
                                 usingCpu(70, "zed", 99)};
  h.refresh(next);
  EXPECT_EQ(h.ids(), (QStringList{"p10", "gname:gamma", "p40", "gname:omega"}));

  QTest::mouseClick(h.view()->viewport(), Qt::LeftButton, {}, aimed.center());
  EXPECT_TRUE(h.idle());
  EXPECT_TRUE(h.store->isGroupExpanded(QStringLiteral("name:gamma")));
  EXPECT_EQ(h.ids().mid(0, 4), (QStringList{"p10", "gname:gamma", "p30", "p31"}));
  EXPECT_EQ(h.rect("gname:gamma"), aimed);

  h.refresh(next);
  EXPECT_EQ(h.rect("gname:gamma"), aimed);
  QTest::mouseClick(h.view()->viewport(), Qt::LeftButton, {}, aimed.center());
  EXPECT_TRUE(h.idle());
  EXPECT_FALSE(h.store->isGroupExpanded(QStringLiteral("name:gamma")));
  EXPECT_EQ(h.ids().mid(0, 3), (QStringList{"p10", "gname:gamma", "p40"}));
  EXPECT_EQ(h.rect("gname:gamma"), aimed);

  pointerhover::leave(h.view());
  EXPECT_TRUE(testsupport::waitUntil([&] {
    return h.ids() == QStringList{"p70", "p10", "p40", "gname:omega", "gname:gamma"};
  }));
}

// What the user changes shows at once, under the pointer too.
TEST(ProcessTableHold, TheUsersOwnChangeShowsAtOnce) {
  HeldTableHarness h;
  h.openByCpu({usingCpu(10, "alpha", 60), usingCpu(20, "beta", 50), usingCpu(30, "gamma", 40)});
  pointerhover::hover(h.view(), h.rect("p10").center());
  h.store->setSortOrder({{ProcessSortKey::cpu, SortOrder::forward}});
  EXPECT_TRUE(h.idle());
  EXPECT_EQ(h.ids(), (QStringList{"p30", "p20", "p10"}));
  h.store->setSearchText(QStringLiteral("alpha"));
  EXPECT_TRUE(h.idle());
  EXPECT_EQ(h.ids(), QStringList{"p10"});
  // Closed with the pointer on it, the table goes without hearing of the leave.
  QTest::mousePress(h.view()->viewport(), Qt::LeftButton, {}, h.rect("p10").center());
  h.table.reset();
  QCursor::setPos(QPoint(-50, -50));
  EXPECT_TRUE(h.idle());
}

// Refreshes repaint only what moved. Whatever they left alone must still be right: after every
// refresh the screen (the window's backing store) equals a fresh drawing of the table.
TEST(ProcessTable, TheScreenMatchesAFreshDrawingAfterEveryRefresh) {
  TableHarness h;
  const QDateTime now = h.clock->wall;
  QList<ProcessEntry> machine;
  for (int i = 0; i < 30; ++i) {
    ProcessEntry e = process(100 + i, QStringLiteral("proc%1").arg(i, 2, 10, QLatin1Char('0')));
    // A third started minutes ago, so their uptime text moves every second.
    e.startTime = i % 3 == 0 ? now.addSecs(-90 - i) : now.addDays(-2);
    e.cpu = 30.0 - i;
    e.rss = quint64(i + 1) << 20;
    machine.append(e);
  }
  h.open(machine);
  h.store->setSortOrder({{ProcessSortKey::cpu, SortOrder::reverse}});
  EXPECT_TRUE(h.idle());

  struct Step {
    const char* name;
    std::function<void(QList<ProcessEntry>&)> change;
    std::optional<int> scroll = std::nullopt;  // to this offset first (clamped to the end)
  };
  const auto coming = [](QList<ProcessEntry>& m, qint32 pid, double cpu) {
    ProcessEntry e = process(pid, QStringLiteral("came%1").arg(pid));
    e.cpu = cpu;
    m.append(e);
  };
  const Step steps[] = {
      {"nothing but the clock", [](QList<ProcessEntry>&) {}},
      {"two rows swap", [](QList<ProcessEntry>& m) { std::swap(m[2].cpu, m[3].cpu); }},
      {"one figure in place", [](QList<ProcessEntry>& m) { m[5].rss = quint64(900) << 20; }},
      {"a row jumps to the top", [](QList<ProcessEntry>& m) { m[20].cpu = 99.0; }},
      {"a row goes, one comes", [](QList<ProcessEntry>& m) {
         m.removeAt(7);
         ProcessEntry e = process(500, QStringLiteral("newcomer"));
         e.cpu = 12.5;
         m.append(e);
       }},
      {"a port opens in place", [](QList<ProcessEntry>& m) { m[9].listeningPorts = {{QStringLiteral("TCP"), 6000}}; }},
      {"the selected row moves down one line", [](QList<ProcessEntry>& m) { std::swap(m[1].cpu, m[2].cpu); }},
      {"the selected row's figure changes", [](QList<ProcessEntry>& m) { m[1].rss = quint64(3) << 30; }},
      {"scrolled, then reordered", [](QList<ProcessEntry>& m) { std::swap(m[12].cpu, m[14].cpu); },
       ProcessColumn::kRowHeight * 4},
      // Processes come and go while the rows overfill the view, in it and out of it.
      {"three come below the view", [&](QList<ProcessEntry>& m) {
         for (qint32 pid : {600, 601, 602}) coming(m, pid, 0.01 * (pid - 599));
       }},
      {"two go in the view and one figure moves", [](QList<ProcessEntry>& m) {
         m.removeAt(16);
         m.removeAt(15);
         m[14].rss = quint64(77) << 20;
       }},
      {"one comes at the top, scrolled", [&](QList<ProcessEntry>& m) { coming(m, 610, 98.0); }},
      {"two come in the view", [&](QList<ProcessEntry>& m) {
         coming(m, 620, 21.5);
         coming(m, 621, 19.5);
       }, 0},
      {"two go below the view", [](QList<ProcessEntry>& m) {
         m.removeAt(m.size() - 1);
         m.removeAt(m.size() - 2);
       }},
      {"at the end, one goes", [](QList<ProcessEntry>& m) { m.removeAt(3); }, 1 << 20},
      {"at the end, two come below", [&](QList<ProcessEntry>& m) {
         coming(m, 630, 0.001);
         coming(m, 631, 0.002);
       }},
      {"most go, the rest fit", [](QList<ProcessEntry>& m) { m.remove(0, m.size() - 6); }},
      {"more come than fit", [&](QList<ProcessEntry>& m) {
         for (qint32 pid = 700; pid < 740; ++pid) coming(m, pid, 40.0 + pid % 7);
       }},
  };
  h.store->setSelection(machine[1].pid);
  EXPECT_TRUE(h.idle());
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    if (step.scroll) {
      h.table->tableView()->verticalScrollBar()->setValue(*step.scroll);
      EXPECT_TRUE(h.idle());
    }
    step.change(machine);
    h.setScan(machine);
    h.clock->advance(1);
    ASSERT_TRUE(h.refreshNow());
    const QImage shown = h.table->screen()->grabWindow(h.table->winId()).toImage();
    const QImage fresh = h.table->grab().toImage();
    EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32), fresh.convertToFormat(QImage::Format_RGB32));
  }
}

// The lines paint the grid's background themselves, so every pixel of it must be painted: the
// lines, their stripes and the empty room below the last one, scrolled or not.
TEST(ProcessTable, TheGridPaintsEveryPixelItShows) {
  TableHarness h;
  h.open(lettered());
  QWidget* viewport = h.table->tableView()->viewport();
  const QColor marker(255, 0, 255);
  const QColor base = viewport->palette().color(viewport->backgroundRole());
  const auto unpainted = [&] {
    QImage image(viewport->size(), QImage::Format_RGB32);
    image.fill(marker);
    viewport->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) count += QColor(image.pixel(x, y)) == marker;
    return std::pair(count, QColor(image.pixel(image.width() / 2, image.height() - 1)).name());
  };
  auto [count, bottom] = unpainted();
  EXPECT_EQ(count, 0);
  EXPECT_EQ(bottom, base.name());  // below the last line

  h.setScan({});
  ASSERT_TRUE(h.refreshNow());
  std::tie(count, bottom) = unpainted();
  EXPECT_EQ(count, 0) << "no lines at all";
}

TEST(ProcessRows, CellTextsAndColours) {
  ProcessEntry e = process(97, QStringLiteral("Dock"), 501, QStringLiteral("/usr/bin/dock"));
  EXPECT_EQ(ProcessRow::cpuText(e), QStringLiteral("—"));
  EXPECT_EQ(ProcessRow::memoryText(e), QStringLiteral("—"));
  EXPECT_EQ(ProcessRow::cpuColor(e), Theme::textPrimary());
  EXPECT_EQ(ProcessRow::accessibilityLabel(e),
            QStringLiteral("Dock, PID 97, user me, CPU — percent, memory —, package unknown, no listening ports"));
  e.cpu = 60.0;
  EXPECT_EQ(ProcessRow::cpuColor(e), Theme::textPrimary());
  e.cpu = 60.1;
  EXPECT_EQ(ProcessRow::cpuColor(e), Theme::warn());
  EXPECT_EQ(ProcessRow::cpuText(e), QStringLiteral("60.1"));
  EXPECT_EQ(ProcessRow::userColor(e, 501), Theme::textSecondary());
  EXPECT_EQ(ProcessRow::userColor(e, 0), Theme::textTertiary());
  EXPECT_EQ(ProcessRow::nameToolTip(e), QStringLiteral("/usr/bin/dock"));
  e.path.reset();
  EXPECT_EQ(ProcessRow::nameToolTip(e), QStringLiteral("Dock"));
  EXPECT_FALSE(ProcessRow::rowFill(false, false).isValid());
  EXPECT_EQ(ProcessRow::rowFill(true, true), Theme::bgElevated());
  EXPECT_EQ(ProcessRow::rowFill(false, true), Theme::bgRowAlt());

  e.listeningPorts = {{QStringLiteral("TCP"), 80}};
  e.signature = SignatureInfo::unknown();
  EXPECT_TRUE(ProcessRow::accessibilityLabel(e).endsWith(QStringLiteral(", Unknown, listening on ") + e.portsText()));

  struct Case {
    QList<ListeningPort> ports;
    QString text;
  };
  const Case cases[] = {{{}, "—"},
                        {{{"TCP", 80}}, "1 port"},
                        {{{"TCP", 80}, {"TCP", 443}, {"UDP", 53}}, "3 ports"}};
  for (const Case& c : cases) {
    ProcessEntry member = process(5, QStringLiteral("x"));
    member.listeningPorts = c.ports;
    ProcessGroup group(QStringLiteral("name:x"), {member, process(6, QStringLiteral("x"))});
    EXPECT_EQ(ProcessGroupRow::portsCell(group), c.text);
  }
  ProcessGroup group(QStringLiteral("name:x"), {process(5, QStringLiteral("x")), process(6, QStringLiteral("x"))});
  EXPECT_EQ(ProcessGroupRow::accessibilityLabel(group, false), QStringLiteral("x, group of 2 processes, collapsed"));
  EXPECT_EQ(ProcessGroupRow::accessibilityHint(true), QStringLiteral("Collapses the group"));
}

}  // namespace

// The name cell shows what an interpreter runs beside its name; each part keeps its own writing
// direction, so a hostile script name cannot reorder the name.
TEST(ProcessRows, AnInterpretersRowNamesItsScript) {
  struct Case {
    const char* what;
    std::optional<ScriptInfo::Kind> kind;
    QString path;
    QString cell;
    QString tip;
  };
  const QChar fsi(0x2068), pdi(0x2069);
  const QString name = fsi + QStringLiteral("python3") + pdi;
  const Case cases[] = {
      {"no script", std::nullopt, QString(), name, QStringLiteral("/usr/bin/python3.11")},
      {"a script", ScriptInfo::Kind::file, QStringLiteral("/tmp/job/x.py"),
       name + QStringLiteral(" \u00B7 ") + fsi + QStringLiteral("x.py") + pdi,
       QStringLiteral("/usr/bin/python3.11\nScript: /tmp/job/x.py")},
      {"inline code", ScriptInfo::Kind::inlineCode, QStringLiteral("-c"),
       name + QStringLiteral(" \u00B7 ") + fsi + QStringLiteral("inline code") + pdi,
       QStringLiteral("/usr/bin/python3.11\nInline code (-c)")},
  };
  for (const Case& c : cases) {
    ProcessEntry e = process(98, QStringLiteral("python3"), 501, QStringLiteral("/usr/bin/python3.11"));
    if (c.kind) {
      ScriptInfo script;
      script.kind = *c.kind;
      script.interpreter = *e.path;
      script.path = c.path;
      e.script = ScriptRef(script);
    }
    EXPECT_EQ(ProcessRow::nameText(e), c.cell) << c.what;
    EXPECT_EQ(ProcessRow::nameToolTip(e), c.tip) << c.what;
  }
}

// Short of room, columns give up width in their yield order, then leave in their drop order.
TEST(ColumnFit, ColumnsGiveUpWidthThenLeaveInTheirOrder) {
  using Column = ColumnFit::Column;
  // A name that yields first, a figure that never yields, a user that yields second and leaves
  // second, and a flexible package column that yields last and leaves first.
  const QList<Column> kColumns = {
      {200, 80, 0, -1, false},
      {60, 60, -1, -1, false},
      {100, 40, 1, 1, false},
      {100, 50, 2, 0, true},
  };
  constexpr int kGap = 10;
  struct Case {
    int room;
    QList<int> widths;
  };
  const Case cases[] = {
      {600, {200, 60, 100, 210}},  // the flexible column takes what is left
      {490, {200, 60, 100, 100}},  // exactly the wanted widths
      {400, {110, 60, 100, 100}},  // the name gives up width first
      {290, {80, 60, 40, 80}},     // then the user, then the package
      {260, {80, 60, 40, 50}},     // down to every least width
      {259, {80, 60, 99, 0}},      // one pixel short: the package leaves, the others take its room
      {190, {120, 60, 0, 0}},      // then the user leaves too
      {150, {80, 60, 0, 0}},
      {100, {80, 60, 0, 0}},       // the staying columns never leave, even past the room
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ColumnFit::widths(kColumns, c.room, kGap), c.widths) << c.room;
    int used = 0;
    int shown = 0;
    for (int w : c.widths) {
      used += w;
      shown += w > 0;
    }
    if (c.room >= ColumnFit::leastRoom(kColumns, kGap)) {
      EXPECT_LE(used + kGap * (shown - 1), c.room) << c.room;
    }
  }
  EXPECT_EQ(ColumnFit::leastRoom(kColumns, kGap), 80 + kGap + 60);
}
