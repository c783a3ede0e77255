/*
 * Tests the launch items table, the texts and colours of its rows, its columns and the context
 * menu, against a store fixture. Clicks and keys go into the widgets while selection, sort order
 * and filter are read back from the store, where they live. The rows follow the store with a
 * delay, so checks wait for idle() or poll. Menus are built straight from an item; what they ask
 * for appears either as a pending action or as an entry in the harness machine's list of actions.
 * Two setups share the work: LaunchHarness for most table tests, and HeldLaunchTable for rows
 * under the mouse pointer.
 */
#include <QClipboard>
#include <QFile>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "platform/UserDefaults.h"
#include "viewmodels/StoreFixture.h"
#include "views/PointerHover.h"
#include "views/kit/ContentUnavailableView.h"
#include "views/kit/ToggleChip.h"
#include "views/kit/SortableHeader.h"
#include "views/kit/FilterBar.h"
#include "views/kit/TextBlock.h"
#include "views/kit/Theme.h"
#include "views/launch/LaunchColumn.h"
#include "views/launch/LaunchItemActionsMenu.h"
#include "views/launch/LaunchItemRow.h"
#include "views/launch/LaunchItemsModel.h"
#include "views/launch/LaunchItemsTableView.h"
#include "views/launch/LaunchStatusLabel.h"
#include "views/main/ContentView.h"
#include "views/main/MainWindow.h"

using namespace storetest;

namespace {

// A job that is neither loaded nor running. No file is made at its path, so anything that needs
// the file on disk is unavailable for it.
LaunchItem job(const QString& label, LaunchItemScope scope = LaunchItemScope::user,
               LaunchItemKind kind = LaunchItemKind::agent) {
  LaunchItem item;
  item.label = label;
  item.kind = kind;
  item.scope = scope;
  item.plistPath = QStringLiteral("/jobs/") + label + QStringLiteral(".plist");
  item.program = QStringLiteral("/usr/bin/") + label;
  item.arguments = {*item.program};
  return item;
}

// Takes the job by value, so a call can wrap a fresh job() and an item passed in stays as it was.
LaunchItem running(LaunchItem item, qint32 pid) {
  item.pid = pid;
  item.isLoaded = true;
  return item;
}

// A shown table over the given jobs, sorted by label.
struct LaunchHarness : StoreHarness {
  // Belongs to the derived struct, so the table goes before the store in the base that it was
  // built on.
  std::unique_ptr<LaunchItemsTableView> table;

  // The items are set directly and refreshing is paused, so the rows are exactly those given. The
  // table is made after them and shown, because focus and mouse tests need a visible widget.
  void open(const QList<LaunchItem>& items) {
    make();
    store->setInterval(RefreshInterval::paused);
    store->setLaunchItems(items);
    table = std::make_unique<LaunchItemsTableView>(*store);
    table->resize(1000, 500);
    table->show();
    EXPECT_TRUE(idle());
  }

  // Hands the event to the table's key handler directly, without needing the focus, and reports
  // whether it was taken. The selection may be checked on return, as idle() has already run.
  bool key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    const bool handled = table->handleKey(&event);
    EXPECT_TRUE(idle());
    return handled;
  }

  // Labels in the order the rows are shown, so one comparison covers both filtering and sorting.
  QStringList labels() {
    QStringList out;
    for (const LaunchItem& item : table->rows()) out.append(item.label);
    return out;
  }

  // No selection reads as an empty string, so both cases can be compared with a plain string.
  QString selected() const { return store->launchSelection().value_or(QString()); }
  // An item's id is its file path here, so this has to build the same path as job() does.
  static QString id(const QString& label) { return QStringLiteral("/jobs/") + label + QStringLiteral(".plist"); }
};

TEST(LaunchItemRow, TextsAndColoursFollowTheJobsState) {
  LaunchItem loadedAndDisabled = job("a");
  // Two flags at once: loaded wins over disabled, and the word is "Loaded".
  loadedAndDisabled.isLoaded = true;
  loadedAndDisabled.isDisabled = true;
  LaunchItem pidNotLoaded = job("b");
  // A pid alone is enough for "Running", even where the job is not marked as loaded.
  pidNotLoaded.pid = 77;
  LaunchItem disabled = job("c");
  disabled.isDisabled = true;
  const LaunchItem unloaded = job("d");
  struct Case {
    LaunchItem item;
    QString word;
    QColor dot;
  };
  const Case cases[] = {{loadedAndDisabled, "Loaded", Theme::info()},
                        {pidNotLoaded, "Running", Theme::accent()},
                        {disabled, "Disabled", Theme::warn()},
                        {unloaded, "Unloaded", Theme::textTertiary()}};
  for (const Case& c : cases) {
    EXPECT_EQ(LaunchStatusLabel::word(c.item.status()), c.word);
    EXPECT_EQ(LaunchStatusLabel::dotColor(c.item.status()), c.dot) << c.word.toStdString();
  }

  EXPECT_EQ(LaunchItemRow::pidText(pidNotLoaded), "77");
  EXPECT_EQ(LaunchItemRow::pidColor(pidNotLoaded), Theme::textSecondary());
  EXPECT_EQ(LaunchItemRow::pidText(unloaded), "—");
  EXPECT_EQ(LaunchItemRow::pidColor(unloaded), Theme::textTertiary());
  // Label, kind, scope, state and pid in that order; a job without a pid ends after the state.
  EXPECT_EQ(LaunchItemRow::accessibilityLabel(pidNotLoaded), "b, User, User, running (pid 77), PID 77");
  // What the manager said, in its words.
  LaunchItem failed = job("f");
  failed.loadState = QStringLiteral("loaded");
  failed.activeState = QStringLiteral("failed");
  // The result and the exit status end up together in the brackets: "exit-code" and "3" give
  // "failed (exit-code, status 3)".
  failed.result = QStringLiteral("exit-code");
  failed.lastExitStatus = QStringLiteral("3");
  EXPECT_EQ(LaunchItemRow::accessibilityLabel(failed), "f, User, User, failed (exit-code, status 3)");
  EXPECT_EQ(LaunchItemRow::accessibilityLabel(job("x", LaunchItemScope::apple, LaunchItemKind::daemon)),
            "x, System, System, state unknown: no service manager answered");
  EXPECT_EQ(LaunchItemRow::scopeColor(job("x", LaunchItemScope::apple)), Theme::textTertiary());
  EXPECT_EQ(LaunchItemRow::scopeColor(job("x", LaunchItemScope::global)), Theme::textSecondary());

  // Program and signer cells.
  LaunchItem none = job("n");
  none.program.reset();
  LaunchItem relative = job("r");
  relative.program = QStringLiteral("bin/tool");
  // A signature is set on purpose: with a relative program path it must still not be shown.
  relative.signature = SignatureInfo::unknown();
  EXPECT_EQ(LaunchItemRow::programText(none), "—");
  EXPECT_EQ(LaunchItemRow::programToolTip(none), "");
  EXPECT_FALSE(LaunchItemRow::showsSignature(none));
  // The cell shows just the last part of the path, here "tool" from "bin/tool"; the tool tip has
  // the full one.
  EXPECT_EQ(LaunchItemRow::programText(relative), "tool");
  EXPECT_FALSE(LaunchItemRow::showsSignature(relative));
  EXPECT_EQ(LaunchItemRow::programText(job("node")), "node");
  EXPECT_EQ(LaunchItemRow::programToolTip(job("node")), "/usr/bin/node");
  // This job carries no signature yet. An absolute program path is what decides that the mark is
  // shown.
  EXPECT_TRUE(LaunchItemRow::showsSignature(job("node")));

  // The first flag outranks the second, and with neither set the colour is invalid, so the row has
  // no fill of its own.
  EXPECT_EQ(LaunchItemRow::rowFill(true, true), Theme::bgElevated());
  EXPECT_EQ(LaunchItemRow::rowFill(false, true), Theme::bgRowAlt());
  EXPECT_FALSE(LaunchItemRow::rowFill(false, false).isValid());
}

TEST(LaunchItemsTable, ColumnsAddUpToTheMinimumWidth) {
  EXPECT_EQ(LaunchColumn::tableMinWidth(), 954);
  // At 1000 wide the cells run from 14 to 986. The room beyond the minimum of 954 goes to other
  // columns, as the one at index 4 keeps its 56.
  const QList<QRectF> cells = LaunchColumn::cells(1000, 32, LaunchColumn::kInset);
  EXPECT_EQ(cells.first().left(), 14);
  EXPECT_EQ(cells.last().right(), 1000 - 14);
  EXPECT_EQ(cells[4].width(), 56);
  // Beside the detail pane at its first width, on a 1366-wide screen and at the default size,
  // no sideways scrolling.
  for (int window : {1366, MainWindow::kDefaultSize.width()})
    EXPECT_LE(LaunchColumn::tableMinWidth(), window - 1 - ContentView::kPaneIdealWidth) << window;
}

// States that do not fit one line take two smaller ones; the column shows the common ones whole.
TEST(LaunchItemsTable, StatesShowWholeInTheStatusColumn) {
  const qreal width = LaunchColumn::all()[LaunchColumn::statusCell].width.value() - 11;
  // The seven-digit pid makes the running state a long one; it still has to fit on a single line.
  for (const char* state : {"running (pid 4194304)", "failed (exit-code, status 3)", "activating (auto-restart)"}) {
    const QStringList lines = LaunchStatusLabel::shownLines(QString::fromUtf8(state), width, LaunchColumn::kRowHeight);
    EXPECT_EQ(lines, QStringList{QString::fromUtf8(state)});
  }
  const QString unknown = QStringLiteral("enabled, state unknown: no service manager answered");
  const QStringList two = LaunchStatusLabel::shownLines(unknown, width, LaunchColumn::kRowHeight);
  ASSERT_EQ(two.size(), 2);
  // Joining the two lines with a space gives back the sentence, so the break fell between words
  // and nothing was cut.
  EXPECT_EQ(two.join(QLatin1Char(' ')), unknown) << "whole in two lines";
  // Too little height for two lines: one, elided.
  const QStringList one = LaunchStatusLabel::shownLines(unknown, width, 12);
  ASSERT_EQ(one.size(), 1);
  // U+2026 is the ellipsis that marks cut text.
  EXPECT_TRUE(one.first().endsWith(QChar(0x2026)));
}

// Kind sorts by the words shown, not by what the manager calls the kinds.
TEST(LaunchItemsTable, KindSortsByTheShownWords) {
  LaunchHarness h;
  // The two .desktop entries are an agent and a daemon, yet both read "Autostart". Sorted by the
  // stored kind they would be split up, while by the shown word they stand together, before
  // "System" and "User".
  h.open({job("u"), job("s", LaunchItemScope::global, LaunchItemKind::daemon), job("a.desktop"),
          job("b.desktop", LaunchItemScope::user, LaunchItemKind::daemon)});
  h.store->setLaunchSortOrder({{LaunchSortKey::kind, SortOrder::forward}});
  EXPECT_TRUE(h.idle());
  QStringList kinds;
  for (const LaunchItem& item : h.table->rows()) kinds.append(LaunchItemRow::kindWord(item));
  EXPECT_EQ(kinds, (QStringList{"Autostart", "Autostart", "System", "User"}));
}

TEST(LaunchItemsTable, SummaryAndEmptyStateFollowTheRowsAndTheAppleFlag) {
  LaunchHarness h;
  // The distribution's unit is in the store but hidden at first, so one row is left and the counts
  // leave it out.
  h.open({running(job("one"), 10), job("apple", LaunchItemScope::apple)});
  EXPECT_EQ(h.labels(), QStringList{"one"});
  EXPECT_EQ(h.table->summaryLabel()->text(), "1 items · 1 running");
  EXPECT_FALSE(h.table->showsEmptyState());
  EXPECT_FALSE(h.table->appleChip()->isOn());

  // The chip flips the store's flag, which is saved each time.
  QTest::mouseClick(h.table->appleChip(), Qt::LeftButton);
  EXPECT_TRUE(h.idle());
  EXPECT_TRUE(h.store->showAppleLaunchItems());
  EXPECT_TRUE(h.table->appleChip()->isOn());
  EXPECT_EQ(h.table->summary(), "2 items · 1 running");
  // The store writes the flag as soon as the chip flips it, and the second click has to store
  // false, not remove the key.
  EXPECT_EQ(h.defaults->object(QStringLiteral("LaunchShowAppleItems")), QVariant(true));
  QTest::mouseClick(h.table->appleChip(), Qt::LeftButton);
  EXPECT_TRUE(h.idle());
  EXPECT_FALSE(h.store->showAppleLaunchItems());
  EXPECT_EQ(h.defaults->object(QStringLiteral("LaunchShowAppleItems")), QVariant(false));

  // No rows: the header stays, the placeholder explains what is hidden: the search that the
  // views share, and the distribution's units.
  h.store->setSearchText(QStringLiteral("nothing-matches"));
  EXPECT_TRUE(h.idle());
  EXPECT_TRUE(h.table->showsEmptyState());
  EXPECT_TRUE(h.table->emptyState()->isVisible());
  EXPECT_TRUE(h.table->header()->isVisible());
  // U+2068 and U+2069 isolate the search text, so that right-to-left letters in it cannot reorder
  // the quotes and words around it.
  EXPECT_EQ(h.table->emptyState()->title(), "No items match \u201C\u2068nothing-matches\u2069\u201D");
  // Each cause has a line of its own: the search, and the hidden units. Once those units are
  // shown, further down, only the first line remains.
  EXPECT_EQ(h.table->emptyState()->description(),
            "The search applies to every view.\nThe distribution's own units are hidden.");
  EXPECT_EQ(h.table->summary(), "0 items · 0 running");
  h.store->setShowAppleLaunchItems(true);
  EXPECT_TRUE(h.idle());
  EXPECT_EQ(h.table->emptyState()->description(), "The search applies to every view.");
  // Stops the test before a null button is used; the button exists only while there is a search to
  // clear.
  ASSERT_NE(h.table->emptyState()->actionButton(), nullptr);
  h.table->emptyState()->actionButton()->click();
  EXPECT_TRUE(h.idle());
  EXPECT_EQ(h.store->searchText(), QString());
  EXPECT_FALSE(h.table->showsEmptyState());

  // Nothing listed at all: no search to blame.
  h.store->setLaunchItems({});
  EXPECT_TRUE(h.idle());
  EXPECT_TRUE(h.table->showsEmptyState());
  // With nothing in the list the title does not change when a search is typed, since clearing it
  // would bring nothing back.
  EXPECT_EQ(h.table->emptyState()->title(), "No Launch Items");
  EXPECT_EQ(h.table->emptyState()->actionButton(), nullptr);
  h.store->setSearchText(QStringLiteral("bash"));
  EXPECT_TRUE(h.idle());
  EXPECT_EQ(h.table->emptyState()->title(), "No Launch Items");
  h.store->setSearchText(QString());
  // In a table narrower than its columns the empty state stays whole in view, and the rows take
  // their width again when they come back.
  h.table->resize(h.table->leastWidth() - 40, 500);
  QApplication::processEvents();
  const QWidget* empty = h.table->emptyState();
  // Both edges are mapped into the table's own coordinates: the right one may reach its width, the
  // left one may not fall below 0.
  EXPECT_LE(empty->mapTo(h.table.get(), QPoint(empty->width(), 0)).x(), h.table->width());
  EXPECT_GE(empty->mapTo(h.table.get(), QPoint(0, 0)).x(), 0);
  h.store->setLaunchItems({job("one")});
  EXPECT_TRUE(h.idle());
  QApplication::processEvents();
  // With rows again the grid is wider than the table around it, as its columns do not shrink below
  // their least width.
  EXPECT_GE(h.table->tableView()->width(), h.table->leastWidth());
}

TEST(LaunchItemsTable, SaysOnceWhenNoServiceManagerAnswered) {
  LaunchHarness h;
  // These are what the machine reports at a refresh; open({}) sets no items, so the rows counted
  // below come from the refresh alone.
  h.machine->definitions = {job("a"), job("b")};
  h.open({});
  EXPECT_FALSE(h.table->managerNote()->isVisible());  // nothing claimed before a refresh
  bool done = false;
  h.store->refreshLaunchItems(true, [&] { done = true; });
  // The callback sets done once the refresh has finished; asking for the note earlier would test
  // the old state.
  ASSERT_TRUE(testsupport::waitUntil([&] { return done; }));
  EXPECT_TRUE(h.idle());
  EXPECT_TRUE(h.table->managerNote()->isVisible());
  EXPECT_EQ(h.table->managerNote()->text(), "No service manager answered: each item shows what its files say, and whether it runs is unknown.");
  EXPECT_EQ(h.table->summary(), "2 items · 0 running");
  // In the narrowest table the sentence takes two lines of the bar and is cut after a word there;
  // the whole of it is in the tool tip.
  h.table->resize(ContentView::kTableMinWidth, 500);
  QApplication::processEvents();
  const TextBlock* note = h.table->managerNote();
  EXPECT_TRUE(note->toolTip().contains(QStringLiteral("whether it runs is unknown.")));
  EXPECT_GT(note->width(), 0);
  EXPECT_EQ(note->maxLines(), 2);
  // The bottom of the note, mapped into the table, has to stay within the filter bar at the top.
  EXPECT_LE(note->mapTo(h.table.get(), QPoint(0, note->height())).y(), FilterBar::kHeight);
  // Two lines of this font must fit the height of the bar, or the second would be clipped.
  EXPECT_LE(2 * QFontMetrics(note->font()).lineSpacing(), FilterBar::kHeight);

  // It is enough that one manager answers: only the system's is switched on, and the note goes.
  h.machine->live.systemAnswered = true;
  // Reset for the second refresh; left at true, the wait below would end at once.
  done = false;
  h.store->refreshLaunchItems(true, [&] { done = true; });
  ASSERT_TRUE(testsupport::waitUntil([&] { return done; }));
  EXPECT_TRUE(h.idle());
  EXPECT_FALSE(h.table->managerNote()->isVisible());
}

TEST(LaunchItemsTable, HeaderClicksSortThroughTheStore) {
  LaunchHarness h;
  // Given out of order, so the first check already shows the sort by label.
  h.open({job("b"), running(job("a"), 300), running(job("c"), 20)});
  EXPECT_EQ(h.labels(), (QStringList{"a", "b", "c"}));
  const LaunchColumn& label = LaunchColumn::all()[0];
  const LaunchColumn& pid = LaunchColumn::all()[4];
  EXPECT_TRUE(h.table->isSorted(label));
  EXPECT_TRUE(h.table->ascending());

  // Clicks the middle of a header cell. The rectangle is asked for each time, so the clicks do not
  // depend on fixed positions.
  const auto click = [&h](int column) {
    QTest::mouseClick(h.table->header(), Qt::LeftButton, Qt::NoModifier,
                      h.table->header()->cellRect(column).center().toPoint());
    EXPECT_TRUE(h.idle());
  };
  click(4);  // PID starts descending, jobs without a pid last
  EXPECT_EQ(h.store->launchSortOrder(), (LaunchSortOrder{{LaunchSortKey::pid, SortOrder::reverse}}));
  // Pids 300 and 20 in falling order give a and c; b has none and counts as lowest. Flipped, that
  // makes b, c, a.
  EXPECT_EQ(h.labels(), (QStringList{"a", "c", "b"}));
  click(4);  // flipped: without a pid first
  EXPECT_EQ(h.labels(), (QStringList{"b", "c", "a"}));
  EXPECT_TRUE(h.table->isSorted(pid));
  // A click on the header leaves the focus with the table, so the arrow keys go on working after a
  // sort.
  EXPECT_TRUE(h.table->hasFocus());

  // With no order no column is sorted, and a click applies the column's default.
  h.store->setLaunchSortOrder({});
  EXPECT_FALSE(h.table->isSorted(label));
  // With no order there is no direction either, and the table reports false rather than a leftover
  // one.
  EXPECT_FALSE(h.table->ascending());
  click(0);
  EXPECT_EQ(h.store->launchSortOrder(), (LaunchSortOrder{{LaunchSortKey::label, SortOrder::forward}}));
}

TEST(LaunchItemsTable, KeysStepAndJumpWithoutWrapping) {
  LaunchHarness h;
  h.open({job("a"), job("b"), job("c")});
  // The test below that sends a real key press depends on this, since it goes to the table as the
  // focused widget.
  EXPECT_TRUE(h.table->hasFocus());  // focused when shown
  struct Case {
    // Holds a label, not an id; the loop turns it into one. No value means that nothing is
    // selected.
    std::optional<QString> from;
    int key;
    Qt::KeyboardModifiers modifiers;
    std::optional<QString> to;
  };
  const Case cases[] = {
      {std::nullopt, Qt::Key_Down, Qt::NoModifier, "a"},
      {std::nullopt, Qt::Key_Up, Qt::NoModifier, "c"},
      {"a", Qt::Key_Down, Qt::NoModifier, "b"},
      {"a", Qt::Key_Up, Qt::NoModifier, "a"},  // no wrap-around
      {"c", Qt::Key_Down, Qt::NoModifier, "c"},
      {"b", Qt::Key_Up, Qt::ControlModifier, "a"},
      {"b", Qt::Key_Down, Qt::ControlModifier, "c"},
      {"b", Qt::Key_Home, Qt::NoModifier, "a"},
      {"a", Qt::Key_End, Qt::NoModifier, "c"},
      {"gone", Qt::Key_Down, Qt::NoModifier, "a"},  // a job that is not listed counts as none
      {"gone", Qt::Key_Up, Qt::NoModifier, "c"},
  };
  for (const Case& c : cases) {
    // For "gone" this makes an id that no row has, which puts a stale selection into the store.
    h.store->setLaunchSelection(c.from ? std::optional<QString>(LaunchHarness::id(*c.from)) : std::nullopt);
    // The key counts as handled even where the selection cannot move, as with Up on the first row.
    EXPECT_TRUE(h.key(c.key, c.modifiers));
    EXPECT_EQ(h.selected(), c.to ? LaunchHarness::id(*c.to) : QString())
        << (c.from ? c.from->toStdString() : "none") << " key " << c.key;
  }
  // Left and Right are not the table's.
  EXPECT_FALSE(h.key(Qt::Key_Left));

  // Keys reach the table through the focus, too.
  h.store->setLaunchSelection(std::nullopt);
  // This one goes through Qt's own event delivery instead of calling the handler.
  QTest::keyClick(h.table.get(), Qt::Key_Down);
  EXPECT_EQ(h.selected(), LaunchHarness::id("a"));
}

TEST(LaunchItemsTable, AnEmptyListHandlesHomeAndEndAndChangesNothing) {
  LaunchHarness h;
  h.open({});
  // An id no row has, so that any attempt to select or clear something would be seen at the end.
  h.store->setLaunchSelection(QStringLiteral("/jobs/kept.plist"));
  for (int key : {Qt::Key_Home, Qt::Key_End, Qt::Key_Up, Qt::Key_Down}) {
    // The keys are still taken with no rows, so they are not passed on to other widgets.
    EXPECT_TRUE(h.key(key));
    EXPECT_TRUE(h.key(key, Qt::ControlModifier));
  }
  EXPECT_EQ(h.selected(), "/jobs/kept.plist");
}

TEST(LaunchItemsTable, AClickSelectsTheRowAndFocusesTheTable) {
  LaunchHarness h;
  h.open({job("a"), job("b"), job("c")});
  // The table takes the focus when shown, so it is given up first; otherwise the later check would
  // not say anything about the click.
  h.table->clearFocus();
  QTableView* grid = h.table->tableView();
  const QRect second = grid->visualRect(h.table->tableModel()->index(1, 0));
  // visualRect() is in the coordinates of the viewport, so the click is sent there and not to the
  // view.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
  EXPECT_EQ(h.selected(), LaunchHarness::id("b"));
  EXPECT_TRUE(h.table->hasFocus());

  // The selection follows its row through a re-sort.
  h.store->setLaunchSortOrder({{LaunchSortKey::label, SortOrder::reverse}});
  EXPECT_TRUE(h.idle());
  // Reversed the rows are c, b, a, so b is found at row 1 and the grid's current row has to agree
  // with the store.
  EXPECT_EQ(grid->currentIndex().row(), 1);
  EXPECT_EQ(h.selected(), LaunchHarness::id("b"));
}

// The detail pane follows what the table shows, as in Processes and Ports: a search or the
// chip that hides the selected item drops the selection; one the rows still show keeps it, and
// so does an item gone from the list.
TEST(LaunchItemsTable, ASelectionTheRowsHideIsDropped) {
  LaunchHarness h;
  h.open({job("alpha"), job("beta"), job("apple", LaunchItemScope::apple)});
  h.store->setLaunchSelection(LaunchHarness::id("beta"));
  h.store->setSearchText(QStringLiteral("be"));
  EXPECT_TRUE(h.idle());
  // Gives a drop that is still queued the chance to happen, so the next check can catch one that
  // should not.
  QCoreApplication::processEvents();
  EXPECT_EQ(h.selected(), LaunchHarness::id("beta"));

  h.store->setSearchText(QStringLiteral("alpha"));
  EXPECT_TRUE(h.idle());
  EXPECT_EQ(h.labels(), QStringList{"alpha"});
  // The selection is dropped after the rows have changed, not in the same step, so it is polled
  // for.
  EXPECT_TRUE(testsupport::waitUntil([&] { return !h.store->launchSelection(); }));
  EXPECT_FALSE(h.store->selectedLaunchItem());

  h.store->setSearchText(QString());
  // The search is cleared and the units are shown before "apple" is selected, because a selection
  // without a visible row would be dropped for the wrong reason.
  h.store->setShowAppleLaunchItems(true);
  EXPECT_TRUE(h.idle());
  h.store->setLaunchSelection(LaunchHarness::id("apple"));
  h.store->setShowAppleLaunchItems(false);
  EXPECT_TRUE(h.idle());
  EXPECT_TRUE(testsupport::waitUntil([&] { return !h.store->launchSelection(); }));

  h.store->setLaunchSelection(LaunchHarness::id("alpha"));
  // Here the item leaves the list instead of being filtered out, and its selection stays, so the
  // item is selected again should it come back.
  h.store->setLaunchItems({job("beta")});
  EXPECT_TRUE(h.idle());
  QCoreApplication::processEvents();
  EXPECT_EQ(h.selected(), LaunchHarness::id("alpha"));
}

// Finds an entry by its exact text, with the ellipsis where there is one, and returns null if the
// menu has none.
QAction* entry(QMenu& menu, const QString& text) {
  for (QAction* action : menu.actions())
    if (action->text() == text) return action;
  return nullptr;
}

TEST(LaunchItemActionsMenu, OffersLoadOrUnloadByLoadedStateAndRefusesApplesJobs) {
  LaunchHarness h;
  // The store holds no items; a menu works from the item it is given, not from the list.
  h.open({});
  LaunchItem loadedDisabled = job("x.service");
  loadedDisabled.isLoaded = true;
  loadedDisabled.isDisabled = true;
  LaunchItem mask = job("m.service");
  // This flag alone, on a unit, is what makes the menu treat it as masked.
  mask.disabledInPlist = true;
  const QString maskReason =
      "m.service is masked: removing the mask would bring back the unit it hides. Start it to unmask it.";
  const QString templateReason =
      "t@.service is a template: only its instances (such as t@name.service) can be started or removed.";
  // A package's entry is turned off for the user, never removed.
  LaunchItem packaged = job("pkg.desktop", LaunchItemScope::global);
  // A package name on the item blocks Remove only. Start stays enabled, as it does for a mask.
  packaged.definitionPackage = "xdg-user-dirs";
  const QString packagedReason = "pkg.desktop belongs to the package xdg-user-dirs, so it is not removed: Unload hides "
                                 "it for you alone (an entry of your own with Hidden=true in ~/.config/autostart).";
  // One expected menu: its entries in order, then whether the first one and Remove can be used. A
  // reason for a refusal is an entry itself, placed right after Remove.
  struct Menu {
    LaunchItem item;
    QStringList texts;
    bool firstEnabled;
    bool removeEnabled;
  };
  // The part that is the same for every item; "-" stands for the separator.
  const QStringList tail{"-", "Copy Label", "Copy File Path", "Reveal File in File Manager"};
  // A name systemd rejects (here one turning its text right to left) gets no action, and says why.
  const QString rejectedReason =
      "systemd does not accept this name: a unit's name has only letters, digits and : _ . \\ - (with @ before an "
      "instance) and ends in a unit type such as .service.";
  // Made running, so the refusal is seen on Stop as well; "noType" covers the same reason on
  // Start.
  LaunchItem rejected = running(job(QStringLiteral("evil\u202Eecivres.service")), 8);
  // The first entry depends on the loaded flag alone: a job both loaded and disabled gets "Stop…".
  // The distribution's unit has both actions disabled but no line giving a reason.
  const Menu cases[] = {{loadedDisabled, QStringList{"Stop…", "Remove…"} + tail, true, true},
                        {job("y.service"), QStringList{"Start", "Remove…"} + tail, true, true},
                        {running(job("z.service", LaunchItemScope::apple), 9), QStringList{"Stop…", "Remove…"} + tail,
                         false, false},
                        {rejected, QStringList{"Stop…", "Remove…", rejectedReason} + tail, false, false},
                        {job("noType"), QStringList{"Start", "Remove…", rejectedReason} + tail, false, false},
                        {mask, QStringList{"Start", "Remove…", maskReason} + tail, true, false},
                        {job("t@.service"), QStringList{"Start", "Remove…", templateReason} + tail, false, false},
                        {packaged, QStringList{"Start", "Remove…", packagedReason} + tail, true, false}};
  for (const Menu& c : cases) {
    LaunchItemActionsMenu menu(*h.store, c.item);
    QStringList texts;
    for (QAction* action : menu.actions()) texts.append(action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(texts, c.texts);
    // The first text is Start or Stop, whichever this item gets, so one check serves both.
    EXPECT_EQ(entry(menu, c.texts[0])->isEnabled(), c.firstEnabled);
    EXPECT_EQ(entry(menu, "Remove…")->isEnabled(), c.removeEnabled);
    EXPECT_TRUE(entry(menu, "Copy Label")->isEnabled());
    // No file stands at these items' paths.
    EXPECT_FALSE(entry(menu, "Reveal File in File Manager")->isEnabled());
  }
  LaunchItem present = job("present.service");
  // The same menu with a file really at the path; only that makes the reveal entry usable.
  present.plistPath = h.dir.filePath(QStringLiteral("present.service"));
  QFile unitFile(present.plistPath);
  ASSERT_TRUE(unitFile.open(QIODevice::WriteOnly));
  unitFile.close();
  LaunchItemActionsMenu menu(*h.store, present);
  EXPECT_TRUE(entry(menu, "Reveal File in File Manager")->isEnabled());
}

TEST(LaunchItemActionsMenu, AsksTheStoreWhichHasTheWindowConfirmUnloadAndRemove) {
  LaunchHarness h;
  LaunchItem loaded = running(job("svc.service"), 12);
  h.open({loaded, job("idle.service")});

  LaunchItemActionsMenu unload(*h.store, loaded);
  entry(unload, "Stop…")->trigger();
  // Stops here if nothing is pending, because the lines below read the optional.
  ASSERT_TRUE(h.store->pendingLaunchAction().has_value());
  EXPECT_EQ(h.store->pendingLaunchAction()->action, LaunchItemAction::unload);
  EXPECT_EQ(h.store->pendingLaunchAction()->item.label, "svc.service");
  LaunchItemActionsMenu remove(*h.store, job("idle.service"));
  entry(remove, "Remove…")->trigger();
  // The second request replaces the first one, with no confirmation in between.
  EXPECT_EQ(h.store->pendingLaunchAction()->action, LaunchItemAction::remove);
  EXPECT_TRUE(h.machine->actions.isEmpty());  // only asked

  // Clears the request, so that the check after Start can show that starting leaves none.
  h.store->setPendingLaunchAction(std::nullopt);
  // Long enough for the running state to be seen before the action ends.
  h.machine->actionDelayMs = 200;
  LaunchItemActionsMenu load(*h.store, job("idle.service"));
  entry(load, "Start")->trigger();  // carried out at once
  ASSERT_TRUE(h.store->isRunningLaunchAction());
  EXPECT_FALSE(h.store->pendingLaunchAction().has_value());
  // While it runs every row's menu disables the three.
  LaunchItemActionsMenu busy(*h.store, loaded);
  EXPECT_FALSE(entry(busy, "Stop…")->isEnabled());
  EXPECT_FALSE(entry(busy, "Remove…")->isEnabled());
  // The action has to end before its record is read and before the store goes away.
  EXPECT_TRUE(testsupport::waitUntil([&] { return !h.store->isRunningLaunchAction(); }));
  // Start is the only call that arrived; the unconfirmed Stop and Remove left no trace.
  EXPECT_EQ(h.machine->actions, QList<QString>{"user:Load:idle.service"});

  LaunchItemActionsMenu copy(*h.store, loaded);
  entry(copy, "Copy Label")->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "svc.service");
  entry(copy, "Copy File Path")->trigger();
  // The path ends in ".service.plist" because job() adds the suffix to the full label.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "/jobs/svc.service.plist");
}

// A shown Launch table sorted by label over b, c and d.
struct HeldLaunchTable {
  // Declared before the table and so destroyed after it, as the table was built on this harness's
  // store.
  StoreHarness h;
  std::unique_ptr<LaunchItemsTableView> table;
  // Owned by the table and kept here only for short access.
  QTableView* view = nullptr;

  HeldLaunchTable() {
    h.make();
    h.store->setInterval(RefreshInterval::paused);
    // The order is set outright, so the row numbers used by the tests do not depend on a default.
    h.store->setLaunchSortOrder({{LaunchSortKey::label, SortOrder::forward}});
    h.store->setLaunchItems({job("b"), job("c"), job("d")});
    table = std::make_unique<LaunchItemsTableView>(*h.store);
    table->resize(1000, 500);
    table->show();
    EXPECT_TRUE(h.idle());
    view = table->tableView();
  }
  // Reads the model's rows, which is what the grid shows, and not the list in the store; while
  // rows are held the two differ.
  QStringList labels() const {
    QStringList out;
    for (const LaunchItem& item : table->tableModel()->rows()) out.append(item.label);
    return out;
  }
};

// A row under a hovering pointer stays where it is through a refresh; the new order comes when
// the pointer leaves.
TEST(LaunchItemsTable, ALaunchRowStaysUnderThePointerUntilItLeaves) {
  HeldLaunchTable t;
  StoreHarness& h = t.h;
  QTableView* view = t.view;
  // Row 1 is "c". The rectangle is taken before the change, so the later click goes to the place
  // the user was aiming at.
  const QRect aimed = view->visualRect(view->model()->index(1, 0));
  pointerhover::hover(view, aimed.center());

  // "a" and "a2" would come first and "b" is gone.
  h.store->setLaunchItems({job("a"), job("a2"), job("c"), job("d")});
  EXPECT_TRUE(h.idle());
  // The store already has the new list, but the old rows are still shown, the removed "b" among
  // them.
  EXPECT_EQ(t.labels(), (QStringList{"b", "c", "d"}));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 0)).center());
  EXPECT_TRUE(h.idle());
  // The held row "b" has no item behind it any more, so a click on it selects nothing.
  EXPECT_EQ(h.store->launchSelection(), std::nullopt);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, aimed.center());
  EXPECT_TRUE(h.idle());
  // In the new order row 1 would be "a2". The click still reaches "c", which is what holding the
  // rows is for.
  EXPECT_EQ(h.store->launchSelection(), job("c").id());

  pointerhover::leave(view);
  // The rows move some time after the pointer has left, so the new order is polled for.
  EXPECT_TRUE(testsupport::waitUntil([&] { return t.labels() == QStringList{"a", "a2", "c", "d"}; }));
}

// A pointer lying at rest over the rows holds none: the next change shows in its order.
TEST(LaunchItemsTable, APointerAtRestLetsTheRowsFollowTheirOrder) {
  HeldLaunchTable t;
  pointerhover::hover(t.view, t.view->visualRect(t.view->model()->index(1, 0)).center());
  // Moving the harness clock on after the hover is what makes the pointer count as resting;
  // without it the rows would be held as in the test before.
  t.h.clock->advance(1);
  t.h.store->setLaunchItems({job("a"), job("a2"), job("c"), job("d")});
  EXPECT_TRUE(t.h.idle());
  // The pointer is still over row 1 here, and the rows change all the same.
  EXPECT_EQ(t.labels(), (QStringList{"a", "a2", "c", "d"}));
  pointerhover::leave(t.view);
}

}  // namespace
