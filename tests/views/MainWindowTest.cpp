/*
 * Drives the real main window through a store fed by a fake scan, and checks what the user sees
 * against what the store holds. A test opens the window through the shared harness, then either
 * acts on widgets and reads the store or sets the store and reads the widgets. Some results are
 * checked at once; those that arrive through the event loop, such as result counts, alerts and
 * resizes, are polled with waitUntil. The confirmation tests cover the message texts without a
 * window, then the alerts themselves up to the signal or launch action they set off.
 */
#include <QAbstractButton>
#include <QDir>
#include <QFontMetricsF>
#include <QTableView>
#include <QFile>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QProcess>
#include <QShortcut>
#include <QSplitter>
#include <QTest>
#include <csignal>

#include "services/ProcessScanner.h"
#include "services/ProcessSignals.h"
#include "viewmodels/StoreFixture.h"
#include "views/kit/AlertDialog.h"
#include "views/kit/TextBlock.h"
#include "views/main/ContentView.h"
#include "views/main/IconButton.h"
#include "views/main/MainWindow.h"
#include "views/main/ModeSwitcher.h"
#include "views/main/TitleBar.h"
#include "views/main/TitleSearchField.h"
#include "models/SearchField.h"
#include "models/SearchQuery.h"
#include "views/inspector/InspectorActionLabel.h"
#include "views/launch/LaunchColumn.h"
#include "views/launch/LaunchItemDetailView.h"
#include "views/launch/LaunchItemsTableView.h"
#include "views/processes/ProcessColumn.h"
#include "views/processes/ProcessSearchEmptyState.h"
#include "views/processes/ProcessTableHeader.h"
#include "views/processes/ProcessTableView.h"

using namespace storetest;

namespace {

// Members of a derived struct are destroyed before its base, so the window goes away before the
// store it was built on, which belongs to the base. A test that replaces the store must do so
// before it makes the window, because the window is constructed from a reference to it.
struct WindowHarness : StoreHarness {
  std::unique_ptr<MainWindow> window;

  // Dereferences the window, so it may be called only after open() or after the test has made the
  // window itself.
  ContentView& content() { return *window->content(); }

  // The scan is set before the window shows, because showing it starts the first refresh, and that
  // refresh must find these processes. The interval is paused before that as well, so that further
  // refreshes come when a test asks for them and not from a timer. Waiting for the window to
  // become active matters to the later checks: hasFocus() and window shortcuts depend on an active
  // window.
  void open(const QList<ProcessEntry>& processes) {
    setScan(processes);
    make();
    store->setInterval(RefreshInterval::paused);
    window = std::make_unique<MainWindow>(*store);
    window->show();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_TRUE(refreshNow());  // start() ran its first refresh when the window showed
  }
};

TEST(MainWindow, IsTheQuorvaneWindow) {
  WindowHarness h;
  h.open({process(10, "alpha")});
  EXPECT_EQ(h.window->windowTitle(), QStringLiteral("Quorvane"));
  EXPECT_EQ(h.window->minimumHeight(), 500);
  EXPECT_EQ(h.window->refreshAction()->text(), QStringLiteral("Refresh Now"));
  EXPECT_EQ(h.window->refreshAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
  // The split must hold the table and the pane at their least widths plus one pixel between them,
  // so neither can be squeezed below its minimum.
  EXPECT_GE(h.content().split()->minimumWidth(), ContentView::kTableMinWidth + 1 + ContentView::kPaneMinWidth);
  // Started when shown: the pause left one refresh behind.
  EXPECT_EQ(h.store->processes().size(), 1);
}

// A frame larger than the work area shrinks to it, then moves into it; one that fits stays.
TEST(MainWindow, FitsItsFrameToTheWorkArea) {
  // QRect takes x, y, width and height: the area runs from y 24 up to, not including, 24 + 744 =
  // 768.
  const QRect area(0, 24, 1366, 744);  // a 768-pixel screen under a top panel
  struct Case {
    QRect frame;
    QRect fitted;
  };
  // Size is settled before position. The second frame is cut from 1404x776 to 1366x744, which then
  // leaves x 0 and y 24 as the one place it fits. The third keeps its size, but 300 + 600 = 900
  // passes the bottom edge at 768, so its top moves up to 768 - 600 = 168. The fourth needs just
  // its x raised from -50 to 0.
  const Case cases[] = {
      {{0, 24, 1366, 748}, {0, 24, 1366, 744}},     // 4 px too tall
      {{10, 0, 1404, 776}, {0, 24, 1366, 744}},     // too large both ways, above the area
      {{200, 300, 800, 600}, {200, 168, 800, 600}}, // fits, but hangs below
      {{-50, 100, 800, 600}, {0, 100, 800, 600}},   // hangs off the left
      {{100, 100, 800, 600}, {100, 100, 800, 600}}, // inside
  };
  for (const Case& c : cases) EXPECT_EQ(MainWindow::fitted(c.frame, area), c.fitted) << c.frame.x() << "," << c.frame.y();
}

// Sized to the whole work area, as on a screen smaller than its default size, the window shows
// with its frame in the work area: no taller than it, and no wider where its minimum allows.
TEST(MainWindow, OpensWithinTheWorkArea) {
  // open() is not used here because the window has to get its size before it is first shown. The
  // steps up to the window's construction are the same.
  WindowHarness h;
  h.setScan({process(10, "alpha")});
  h.make();
  h.store->setInterval(RefreshInterval::paused);
  h.window = std::make_unique<MainWindow>(*h.store);
  const QRect area = h.window->screen()->availableGeometry();
  h.window->resize(area.size());
  h.window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(h.window.get()));
  // A lambda, so that each poll below reads the frame afresh: the window system may still move or
  // resize the window after it is exposed.
  const auto frame = [&] { return h.window->frameGeometry(); };
  // The minimum size covers the inside of the window alone. Frame width minus window width adds
  // the decorations at both sides; if the sum is wider than the work area, the window can't fit
  // across and just the vertical bounds are checked.
  const bool fitsAcross = h.window->minimumSizeHint().width() + (frame().width() - h.window->width()) <= area.width();
  EXPECT_TRUE(testsupport::waitUntil([&] {
    const bool across = !fitsAcross || (frame().left() >= area.left() && frame().right() <= area.right());
    return across && frame().top() >= area.top() && frame().bottom() <= area.bottom();
  })) << frame().x() << "," << frame().y() << " " << frame().width() << "x" << frame().height() << " in " << area.width()
      << "x" << area.height();
  EXPECT_TRUE(h.idle());
}

// The digit keys have consecutive codes, so index 4 gives Ctrl+5, which is also the key expected
// for the launch view below. The loop counts down so that the first press asks for the last mode:
// counting up, a window that opened in the first mode would pass the first check without having
// switched. Ask is the one mode in which both the inspector and its button are hidden.
TEST(MainWindow, CtrlDigitsSwitchTheView) {
  WindowHarness h;
  h.open({process(10, "alpha")});
  const QList<AppMode> modes = allAppModes();
  for (int i = modes.size() - 1; i >= 0; --i) {
    QTest::keyClick(h.window.get(), Qt::Key(Qt::Key_1 + i), Qt::ControlModifier);
    EXPECT_EQ(h.store->mode(), modes[i]) << i;
    EXPECT_EQ(h.content().titleBar()->inspectorButton()->isVisible(), modes[i] != AppMode::ask);
    EXPECT_EQ(h.content().isInspectorShown(), modes[i] != AppMode::ask);
  }
  // Checks the sequence held by the switcher's own shortcut object, where the loop above checked
  // the effect of the keys.
  EXPECT_EQ(h.content().titleBar()->modeSwitcher()->shortcut(AppMode::launchAgents)->key(),
            QKeySequence(Qt::CTRL | Qt::Key_5));
  // Clicking a button does the same.
  h.content().titleBar()->modeSwitcher()->button(AppMode::triage)->click();
  EXPECT_EQ(h.store->mode(), AppMode::triage);
}

// Three strings belong to the launch view and must not be mixed up: the short caption on its
// button, the longer tooltip, and the raw name, which stays "Launch Agents" whatever the window
// displays.
TEST(MainWindow, ModeButtonsNameTheViewsInThisSystemsWords) {
  WindowHarness h;
  h.open({process(10, "alpha")});
  struct Case {
    AppMode mode;
    QString caption;
    QString toolTip;
  };
  // Caption and tooltip are the same text except in the last row, where the button has the short
  // form and the tooltip spells it out.
  const Case cases[] = {
      {AppMode::processes, "Processes", "Processes"},
      {AppMode::ports, "Ports", "Ports"},
      {AppMode::triage, "Triage", "Triage"},
      {AppMode::ask, "Ask", "Ask"},
      {AppMode::launchAgents, "Launch", "Services & Autostart"},
  };
  for (const Case& c : cases) {
    QAbstractButton* button = h.content().titleBar()->modeSwitcher()->button(c.mode);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), c.caption);
    EXPECT_EQ(button->toolTip(), c.toolTip);
  }
  // The stored name stays what it was.
  EXPECT_EQ(toRaw(AppMode::launchAgents), QStringLiteral("Launch Agents"));
}

// Text travels both ways here. Keys typed in the field reach the store at once, so that is checked
// without waiting, while the result count follows later and is polled. Further down the store is
// set directly and the field has to take over its text.
TEST(MainWindow, TypingSearchesAndCountsResults) {
  WindowHarness h;
  h.open({process(10, "firefox"), process(11, "firefox"), process(12, "bash")});
  TitleSearchField* field = h.content().titleBar()->searchField();
  EXPECT_EQ(field->shownPlaceholder(), QStringLiteral("Search name, PID, path, or port"));
  // The empty state shows only when the table has no rows, and works nothing out meanwhile.
  auto* empty = h.content().processTable()->findChild<ProcessSearchEmptyState*>();
  // Looked up by type among the table's children. It exists from the start and is merely hidden,
  // so the test can hold this pointer and watch its visibility change.
  ASSERT_NE(empty, nullptr);
  EXPECT_FALSE(empty->isVisible());
  QTest::keyClicks(field->lineEdit(), QStringLiteral("fire"));
  EXPECT_EQ(h.store->searchText(), QStringLiteral("fire"));
  EXPECT_TRUE(testsupport::waitUntil([&] { return field->resultCountLabel() == QStringLiteral("2 results"); }));
  EXPECT_TRUE(field->showsClearButton());

  // The text becomes "firex", which matches none of the three processes, so the count drops from 2
  // to 0 and the empty state takes over from the rows.
  QTest::keyClicks(field->lineEdit(), QStringLiteral("x"));
  EXPECT_TRUE(testsupport::waitUntil([&] { return field->resultCountLabel() == QStringLiteral("0 results"); }));
  EXPECT_TRUE(h.content().processTable()->showsEmptyState());
  EXPECT_TRUE(testsupport::waitUntil([&] { return empty->isVisible(); }));

  // One match also checks the singular: "1 result", not "1 results".
  h.store->setSearchText(QStringLiteral("bash"));
  EXPECT_TRUE(testsupport::waitUntil([&] { return field->resultCountLabel() == QStringLiteral("1 result"); }));
  EXPECT_TRUE(testsupport::waitUntil([&] { return !empty->isVisible(); }));
  EXPECT_EQ(field->lineEdit()->text(), QStringLiteral("bash"));

  // Spaces alone: a clear button but no count.
  h.store->setSearchText(QStringLiteral(" "));
  EXPECT_TRUE(testsupport::waitUntil([&] { return !field->showsResultCount(); }));
  EXPECT_TRUE(field->showsClearButton());
  EXPECT_TRUE(field->shownPlaceholder().isEmpty());

  // The count belongs to the Processes view only.
  h.store->setSearchText(QStringLiteral("bash"));
  h.store->setMode(AppMode::ports);
  EXPECT_TRUE(testsupport::waitUntil([&] { return !field->showsResultCount(); }));

  // Clearing empties the store's text too, even in the Ports view where no count is shown, and
  // leaves the cursor in the field ready for new input.
  field->clearButton()->click();
  EXPECT_EQ(h.store->searchText(), QString());
  EXPECT_TRUE(field->lineEdit()->hasFocus());
}

TEST(MainWindow, SearchFieldFacesAndFocusRequests) {
  struct Case {
    QString text;
    bool fields;
  };
  // A known field name counts with or without the leading minus. A colon alone is not enough:
  // "colour" is no field, so "colour:red" is treated like plain text.
  const Case cases[] = {{"root:no", true}, {"-root:no", true}, {"colour:red", false}, {"firefox", false}};
  for (const Case& c : cases) EXPECT_EQ(TitleSearchField::searchUsesFields(c.text), c.fields) << c.text.toStdString();
  EXPECT_TRUE(TitleSearchField::searchHelp().startsWith(QStringLiteral("Fields: ")));
  EXPECT_TRUE(TitleSearchField::searchHelp().endsWith(QStringLiteral("\nTerms combine with AND; prefix with - to exclude.")));

  WindowHarness h;
  h.open({process(10, "alpha")});
  TitleSearchField* field = h.content().titleBar()->searchField();
  h.store->setSearchText(QStringLiteral("alpha"));
  // Focus is moved to the table first, so the request has something to change.
  h.content().processTable()->setFocus();
  h.store->requestSearchFocus();
  EXPECT_TRUE(field->lineEdit()->hasFocus());
  // The field already has focus now, so the second request is judged by the cursor: it goes from 0
  // to 5, the end of the five letters of "alpha".
  field->lineEdit()->setCursorPosition(0);
  h.store->requestSearchFocus();
  EXPECT_TRUE(testsupport::waitUntil([&] { return field->lineEdit()->cursorPosition() == 5; }));
  // Emptied while it has focus, the field offers an example query in place of its general
  // placeholder, and the hint runs.
  h.store->setSearchText(QString());
  EXPECT_EQ(field->shownPlaceholder(), QStringLiteral("Try port:3000"));
  EXPECT_TRUE(field->isHintRunning());
}

// Walks through three title bar controls: the filter button's dot, the live pill and the inspector
// button. The pill and the inspector button act on click, and their tooltips name what the next
// click would do, so the tooltip has to change along with the state.
TEST(MainWindow, FiltersMenuMarksActiveFilters) {
  WindowHarness h;
  h.open({process(10, "alpha")});
  TitleBar* bar = h.content().titleBar();
  EXPECT_FALSE(bar->filterButton()->hasDot());
  h.store->setOnlyListening(true);
  EXPECT_TRUE(bar->filterButton()->hasDot());
  // open() leaves the store paused, so live updates are switched on first; otherwise the pill
  // would already offer to resume and its click would not pause anything.
  h.store->setInterval(RefreshInterval::one);
  EXPECT_EQ(bar->livePill()->toolTip(), QStringLiteral("Pause live updates"));
  bar->livePill()->click();
  EXPECT_EQ(h.store->interval(), RefreshInterval::paused);
  EXPECT_EQ(bar->livePill()->toolTip(), QStringLiteral("Resume live updates"));
  bar->inspectorButton()->click();
  EXPECT_FALSE(h.content().showInspector());
  EXPECT_EQ(bar->inspectorButton()->toolTip(), QStringLiteral("Show inspector"));
}

// These texts come from static functions and need no window. The same request is used twice with
// just the force flag changed, which swaps both the verb and the signal named. With no request
// there is no title, so the result is an empty string.
TEST(Confirmations, Texts) {
  KillRequest kill{QUuid::createUuid(), 97, QStringLiteral("Dock"), false, {}};
  EXPECT_EQ(ContentView::killTitle(kill), QStringLiteral("Terminate Dock?"));
  EXPECT_EQ(ContentView::killMessage(kill), QStringLiteral("Dock (PID 97) will be asked to quit with SIGTERM."));
  kill.force = true;
  EXPECT_EQ(ContentView::killTitle(kill), QStringLiteral("Force quit Dock?"));
  EXPECT_EQ(ContentView::killMessage(kill),
            QStringLiteral("Dock (PID 97) will be killed immediately with SIGKILL. Unsaved data will be lost."));
  EXPECT_EQ(ContentView::killTitle(std::nullopt), QString());
}

// Builds the state of an active unit from its unit file state. Load state is derived from it:
// "masked" gives a masked load state as well, and anything else gives "loaded". The fragment is
// the path of the unit file and may be left empty.
LaunchUnitState unitState(const char* id, const char* file, const char* fragment = "") {
  LaunchUnitState s;
  s.id = QString::fromUtf8(id);
  s.loadState = QString::fromUtf8(file) == QLatin1String("masked") ? QStringLiteral("masked") : QStringLiteral("loaded");
  s.activeState = QStringLiteral("active");
  s.unitFileState = QString::fromUtf8(file);
  s.fragmentPath = QString::fromUtf8(fragment);
  return s;
}

// Each confirmation says what will happen to which units and files, and what brings it back.
TEST(Confirmations, LaunchTexts) {
  // A real folder is needed because some of these texts depend on what is on disk: the drop-in
  // folder beside the unit and, further down, a symbolic link.
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("user"));
  // mkpath creates the "user" folder along with the drop-in folder in it. The removal case expects
  // "timed.service.d/" in its list of files because this folder exists.
  ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/timed.service.d")));
  LaunchItem agent;
  agent.label = QStringLiteral("timed.service");
  agent.plistPath = folder + QStringLiteral("/timed.service");
  agent.pid = 512;
  // Marks the facts as answered and fills in the unit and the units that trigger it; with no
  // second argument nothing triggers the unit.
  const auto facts = [](LaunchUnitState unit, QList<LaunchUnitState> triggers = {}) {
    LaunchUnitFacts f;
    f.answered = true;
    f.unit = std::move(unit);
    f.triggers = std::move(triggers);
    return f;
  };
  // This timer has no fragment path. That does for the stop case, which names the timer but lists
  // no files; the removal case builds its own timer with a path, so that "timed.timer" can appear
  // in the list.
  const LaunchUnitState timer = unitState("timed.timer", "enabled", "");
  struct Case {
    const char* what;
    LaunchItemAction action;
    LaunchUnitFacts facts;
    QString message;
  };
  // What gets disabled depends on the unit file state. A static unit can't be disabled itself, so
  // its timer is disabled if it has one, and without one the text warns that the unit can come
  // back. An enabled unit is disabled directly, and a masked one is just stopped and stays masked.
  // Removal names the timer before the service but lists the service's file and drop-in folder
  // before the timer's file.
  const QList<Case> cases{
      {"a timer-driven static service", LaunchItemAction::unload, facts(unitState("timed.service", "static"), {timer}),
       "systemd will stop timed.service (PID 512) and what starts it (timed.timer), and disable timed.timer. The unit "
       "file stays on disk; Start enables and starts it again. timed.service itself is static: another unit or "
       "program can still start it."},
      {"a static unit nothing triggers", LaunchItemAction::unload, facts(unitState("timed.service", "static")),
       "systemd will stop timed.service (PID 512). It is a static unit (no [Install] section), so it cannot be "
       "disabled: it starts again whenever another unit or program asks for it."},
      {"an enabled unit", LaunchItemAction::unload, facts(unitState("timed.service", "enabled")),
       "systemd will stop timed.service (PID 512) and disable it. The unit file stays on disk; Start enables and "
       "starts it again."},
      {"a mask", LaunchItemAction::unload, facts(unitState("timed.service", "masked")),
       "systemd will stop timed.service (PID 512). It stays masked, so nothing can start it until Start unmasks it."},
      {"removing it with its timer beside it", LaunchItemAction::remove,
       facts(unitState("timed.service", "static"),
             {unitState("timed.timer", "enabled", (folder + QStringLiteral("/timed.timer")).toUtf8().constData())}),
       "timed.timer and timed.service will be stopped and disabled, and these files will be moved to the Trash:\n" +
           folder + "/timed.service\n" + folder + "/timed.service.d/\n" + folder +
           "/timed.timer\n\nsystemd then reloads, so nothing can start them again. The program itself is left in "
           "place."},
  };
  for (const Case& c : cases) {
    const LaunchActionRequest request{QUuid::createUuid(), agent, c.action, c.facts};
    EXPECT_EQ(ContentView::launchActionMessage(request, 501), c.message) << c.what;
  }
  // Titles are built from the label and the action; these requests carry no facts.
  EXPECT_EQ(ContentView::launchActionTitle(LaunchActionRequest{QUuid::createUuid(), agent, LaunchItemAction::unload}),
            QStringLiteral("Stop timed.service?"));
  EXPECT_EQ(ContentView::launchActionTitle(LaunchActionRequest{QUuid::createUuid(), agent, LaunchItemAction::remove}),
            QStringLiteral("Remove timed.service?"));

  // A link made by systemctl link: the link goes, its target stays.
  const QString target = dir.filePath(QStringLiteral("elsewhere.service"));
  // Creates an empty file for the link to point to. The message has to name this target, so the
  // link is resolved on disk and not taken from the launch item, which holds just the link's own
  // path.
  QFile(target).open(QIODevice::WriteOnly);
  ASSERT_TRUE(QFile::link(target, folder + QStringLiteral("/linked.service")));
  LaunchItem linked = agent;
  linked.label = QStringLiteral("linked.service");
  linked.plistPath = folder + QStringLiteral("/linked.service");
  EXPECT_TRUE(ContentView::launchRemovalMessage(linked, 501)
                  .startsWith(QStringLiteral("linked.service will be stopped and disabled. ") + linked.plistPath +
                              QStringLiteral(" is a link made by systemctl link: disabling removes the link, and the "
                                             "unit file it points to (") +
                              target + QStringLiteral(") stays.")));

  // Only the label differs from the service above; the path still ends in "timed.service". The
  // ".desktop" ending is therefore enough to switch the text from systemd to login autostart.
  LaunchItem entry = agent;
  entry.label = QStringLiteral("tool.desktop");
  const QString entryText =
      ContentView::launchActionMessage({QUuid::createUuid(), entry, LaunchItemAction::unload}, 501);
  // Start and end are checked apart because the folder between them depends on the user's
  // configuration.
  EXPECT_TRUE(entryText.startsWith(QStringLiteral("tool.desktop (PID 512) will be stopped and turned off at login: "
                                                  "Hidden=true is written to ")))
      << entryText.toStdString();
  EXPECT_TRUE(entryText.endsWith(QStringLiteral("/autostart/tool.desktop. Start turns it on again.")));
  EXPECT_TRUE(ContentView::launchRemovalMessage(entry, 501).startsWith(QStringLiteral("The desktop entry will be moved")));
  // Without a PID the message must leave out the whole "(PID ...)" part. The same request is put
  // with 501 and with 0 as the second argument: the first ends with the note on the administrator
  // password, the second doesn't mention an administrator.
  LaunchItem daemon = agent;
  daemon.kind = LaunchItemKind::daemon;
  daemon.pid.reset();
  const LaunchActionRequest daemonUnload{QUuid::createUuid(), daemon, LaunchItemAction::unload};
  EXPECT_TRUE(ContentView::launchActionMessage(daemonUnload, 501).endsWith(QStringLiteral("administrator password.")));
  EXPECT_FALSE(ContentView::launchActionMessage(daemonUnload, 0).contains(QStringLiteral("administrator")));
  EXPECT_FALSE(ContentView::launchActionMessage(daemonUnload, 0).contains(QStringLiteral("(PID")));
  // With a program path set, the removal text names the program that stays behind. Global scope
  // adds that the files lie outside the home folder; the administrator note again depends on the
  // second argument.
  LaunchItem global = agent;
  global.scope = LaunchItemScope::global;
  global.program = QStringLiteral("/usr/local/bin/tool");
  const QString removal = ContentView::launchRemovalMessage(global, 501);
  EXPECT_TRUE(removal.contains(QStringLiteral("The program itself (/usr/local/bin/tool) is left in place.")));
  EXPECT_TRUE(removal.contains(QStringLiteral("outside your home folder")));
  EXPECT_FALSE(ContentView::launchRemovalMessage(global, 0).contains(QStringLiteral("administrator")));
}

// Runs the whole path with a live process: request, alert, click, signal, and the end of the
// child. The child would sleep for 60 seconds, so its end within the 5 seconds allowed below comes
// from the signal.
TEST(Confirmations, ConfirmedKillSignalsTheChild) {
  QProcess child;
  child.start(QStringLiteral("/bin/sleep"), {QStringLiteral("60")});
  ASSERT_TRUE(child.waitForStarted());
  const qint32 pid = qint32(child.processId());
  // The store's entry must carry the child's real start time, since that time is handed on with
  // the PID when the signal is sent.
  const std::optional<QDateTime> started = ProcessScanner::startTime(pid);
  ASSERT_TRUE(started.has_value());

  WindowHarness h;
  // The name holds markup on purpose: the alert has to show the tags as characters and not as bold
  // text.
  ProcessEntry sleeper = process(pid, QStringLiteral("sleep <b>x</b>"));
  sleeper.startTime = *started;
  h.setScan({sleeper});
  // make() comes first so that the fixture's services exist to be copied. One of them is swapped
  // for the real signal sender, and a new store is built on the changed copy before the window is
  // made, since the window keeps to the store it is given. This is why open() can't be used.
  h.make();
  // The real signal, pinned to the child's start time.
  ProcessListServices services = h.services();
  services.sendSignal = [](qint32 p, int s, const QDateTime& t) { return ProcessSignals::send(p, s, t); };
  h.store = std::make_unique<ProcessListViewModel>(services);
  h.store->setInterval(RefreshInterval::paused);
  h.window = std::make_unique<MainWindow>(*h.store);
  h.window->show();
  // Waits for the refresh that showing the window started, so that the kill is requested for a
  // process the store already lists.
  ASSERT_TRUE(testsupport::waitUntil([&] { return h.store->byPid().contains(pid); }));

  int notifications = 0;
  QObject::connect(h.store.get(), &ProcessListViewModel::pendingKillChanged, [&] { ++notifications; });
  h.store->requestKill(pid, false);
  ASSERT_TRUE(h.store->pendingKill().has_value());
  ASSERT_TRUE(testsupport::waitUntil([&] { return h.content().currentAlert() != nullptr; }));
  AlertDialog* box = h.content().currentAlert();
  EXPECT_EQ(box->windowModality(), Qt::WindowModal);
  // The alert wraps the name in the isolating marks U+2068 and U+2069, so that a name with
  // right-to-left text can't reorder the sentence around it. ContentView::killTitle returns the
  // name without them.
  const QString name = QStringLiteral("\u2068sleep <b>x</b>\u2069");
  EXPECT_EQ(box->titleBlock()->text(), QStringLiteral("Terminate %1?").arg(name));
  EXPECT_EQ(box->shownMessage(), QStringLiteral("%1 (PID %2) will be asked to quit with SIGTERM.").arg(name).arg(pid));
  EXPECT_EQ(h.content().alertConfirmButton()->text(), QStringLiteral("Terminate"));
  h.content().alertConfirmButton()->click();

  ASSERT_TRUE(child.waitForFinished(5000));
  // QProcess reports a process ended by a signal as a crash, and the exit code then holds the
  // signal's number instead of a value returned by the program.
  EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
  EXPECT_EQ(child.exitCode(), SIGTERM);
  EXPECT_EQ(h.store->pendingKill(), std::nullopt);
  EXPECT_EQ(notifications, 2);  // requested, then cleared once
  EXPECT_TRUE(testsupport::waitUntil([&] { return h.content().currentAlert() == nullptr; }));
}

// Escape must act as a cancel: the request is cleared with a single further notification, which
// makes two with the one for the request itself, and the fixture's list of sent signals stays
// empty.
TEST(Confirmations, CancelClearsTheRequestOnce) {
  WindowHarness h;
  h.open({process(300, "victim")});
  int notifications = 0;
  QObject::connect(h.store.get(), &ProcessListViewModel::pendingKillChanged, [&] { ++notifications; });
  h.store->requestKill(300, true);
  ASSERT_TRUE(testsupport::waitUntil([&] { return h.content().currentAlert() != nullptr; }));
  EXPECT_EQ(h.content().alertConfirmButton()->text(), QStringLiteral("Force Quit"));
  QTest::keyClick(h.content().currentAlert(), Qt::Key_Escape);
  EXPECT_EQ(h.store->pendingKill(), std::nullopt);
  EXPECT_EQ(notifications, 2);
  EXPECT_TRUE(h.machine->signals_.isEmpty());
}

// The second round sets the very same message again. It raises a new alert because dismissing the
// first one reset the message to nullopt, so the store sees a change and not a repeat.
TEST(Confirmations, ActionFailedClearsTheMessageAndReturns) {
  WindowHarness h;
  h.open({process(10, "alpha")});
  const QString failure = QStringLiteral("Could not <i>unload</i>.");
  for (int round = 0; round < 2; ++round) {
    h.store->setErrorMessage(failure);
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.content().currentAlert() != nullptr; })) << round;
    AlertDialog* box = h.content().currentAlert();
    EXPECT_EQ(box->titleBlock()->text(), QStringLiteral("Action Failed"));
    EXPECT_EQ(box->shownMessage(), failure);
    EXPECT_EQ(h.content().alertConfirmButton()->text(), QStringLiteral("OK"));
    h.content().alertConfirmButton()->click();
    EXPECT_EQ(h.store->errorMessage(), std::nullopt);
    // The old alert has to be gone before the next round; otherwise that round's wait would find
    // it and pass without a new one.
    EXPECT_TRUE(testsupport::waitUntil([&] { return h.content().currentAlert() == nullptr; }));
  }
}

TEST(Confirmations, LaunchActionConfirmRunsTheAction) {
  WindowHarness h;
  h.open({process(10, "alpha")});
  LaunchItem item;
  item.label = QStringLiteral("com.example.agent");
  item.plistPath = QStringLiteral("/tmp/com.example.agent.plist");
  item.isLoaded = true;
  // Sets the pending request directly, so the test covers the alert and what its confirm button
  // does, not how a request comes about.
  h.store->setPendingLaunchAction(LaunchActionRequest{QUuid::createUuid(), item, LaunchItemAction::unload});
  ASSERT_TRUE(testsupport::waitUntil([&] { return h.content().currentAlert() != nullptr; }));
  EXPECT_EQ(h.content().currentAlert()->titleBlock()->text(), QStringLiteral("Stop \u2068com.example.agent\u2069?"));
  EXPECT_EQ(h.content().alertConfirmButton()->text(), QStringLiteral("Stop"));
  h.content().alertConfirmButton()->click();
  // The request is cleared as soon as the button is clicked, while the action itself runs later
  // and is polled for. The fixture records it under the action's own name, "Unload", although the
  // button reads "Stop".
  EXPECT_EQ(h.store->pendingLaunchAction(), std::nullopt);
  EXPECT_TRUE(testsupport::waitUntil([&] { return !h.machine->actions.isEmpty(); }));
  EXPECT_EQ(h.machine->actions.first(), QStringLiteral("user:Unload:com.example.agent"));
}

}  // namespace

namespace {

// Ctrl+F reaches the search field from every view but Ask, which searches its chats instead.
TEST(MainWindow, FindFocusesTheSearchFieldInEveryView) {
  WindowHarness h;
  h.open({process(10, "alpha")});
  TitleSearchField* field = h.content().titleBar()->searchField();
  for (AppMode mode : allAppModes()) {
    h.store->setMode(mode);
    EXPECT_EQ(h.content().findShortcut()->isEnabled(), mode != AppMode::ask) << toRaw(mode).toStdString();
    if (mode == AppMode::ask) continue;
    // Focus goes back to the table in each view; left in the field from the view before, it would
    // make the check pass without the shortcut having worked.
    h.content().currentTable()->setFocus();
    QTest::keyClick(h.window.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(testsupport::waitUntil([&] { return field->lineEdit()->hasFocus(); })) << toRaw(mode).toStdString();
  }
}

// At the default size and on a 1366x768 screen, beside the detail pane, no table scrolls sideways:
// every column, the Ports traffic and its exposure marks included, is in sight. At 900x600 the
// process and launch tables still do not, and show no title or figure cut within itself.
TEST(MainWindow, TablesFitWithoutSidewaysScrolling) {
  WindowHarness h;
  h.open({process(10, "alpha")});
  // One selected item gives the launch table a row to lay out and the detail pane its buttons,
  // which are measured at the end.
  LaunchItem item;
  item.label = QStringLiteral("org.example.sync");
  item.plistPath = QStringLiteral("/jobs/org.example.sync.service");
  item.program = QStringLiteral("/usr/bin/example-sync");
  item.pid = 10;
  h.store->setLaunchItems({item});
  h.store->setLaunchSelection(item.plistPath);
  auto* processes = h.content().processTable();
  // A wide window shows every column at its own width beside the pane at its first width; a
  // narrow one lets columns give up width or leave, and the pane yield down to its minimum.
  struct Case {
    QSize size;
    bool wide;
  };
  const Case cases[] = {{MainWindow::kDefaultSize, true}, {QSize(1366, 768), true}, {QSize(900, 600), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size.width());
    h.window->resize(c.size);
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.window->size() == c.size; }));
    for (AppMode mode : {AppMode::processes, AppMode::ports, AppMode::launchAgents}) {
      // The narrow size makes no promise for the Ports table, so that view is skipped there.
      if (!c.wide && mode == AppMode::ports) continue;
      h.store->setMode(mode);
      ASSERT_TRUE(h.content().isInspectorShown());
      // Pending work is finished and queued events are handled before measuring, so that the
      // widths belong to this view and this size.
      EXPECT_TRUE(h.idle());
      QCoreApplication::processEvents();
      // A scroll bar whose maximum is 0 has nowhere to go, which means the contents fit the width.
      // Hidden areas are passed over since their layout says nothing about what is on screen.
      for (QAbstractScrollArea* area : h.content().currentTable()->findChildren<QAbstractScrollArea*>()) {
        if (!area->isVisible()) continue;
        EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0)
            << toRaw(mode).toStdString() << " at " << c.size.width() << ": " << area->metaObject()->className();
      }
      const int pane = h.content().currentPane()->width();
      if (c.wide)
        EXPECT_EQ(pane, ContentView::kPaneIdealWidth);
      else
        EXPECT_GE(pane, ContentView::kPaneMinWidth);
    }

    // Every title shown is whole and inside the header; figures keep their columns' widths.
    h.store->setMode(AppMode::processes);
    QCoreApplication::processEvents();
    const QFontMetricsF processTitles(processes->header()->font());
    for (int i = 0; i < ProcessColumn::all().size(); ++i) {
      const ProcessColumn& column = ProcessColumn::all()[i];
      const QRectF title = processes->header()->titleRect(i);
      // Figures are the trailing columns and the PID. At the narrow size they must stay visible at
      // their full width, because a number cut short reads as another number; the name column must
      // stay too but may shrink, and the others may be hidden.
      const bool figure = column.trailing || column.keyPath == ProcessSortKey::pid;
      if (c.wide || figure || column.keyPath == ProcessSortKey::name) {
        EXPECT_FALSE(processes->tableView()->isColumnHidden(i)) << column.title.toStdString();
      }
      if (processes->tableView()->isColumnHidden(i)) continue;
      EXPECT_GE(title.width(), processTitles.horizontalAdvance(column.title)) << column.title.toStdString();
      EXPECT_LE(title.right(), processes->header()->width()) << column.title.toStdString();
      // A column's width is optional, so those without one are held just to the room their title
      // needs.
      if (column.width && (c.wide || figure)) {
        EXPECT_GE(title.width(), *column.width) << column.title.toStdString();
      }
    }

    h.store->setMode(AppMode::launchAgents);
    QCoreApplication::processEvents();
    auto* launch = qobject_cast<LaunchItemsTableView*>(h.content().currentTable());
    ASSERT_NE(launch, nullptr);
    const QFontMetricsF launchTitles(launch->header()->font());
    for (int i = 0; i < LaunchColumn::all().size(); ++i) {
      const LaunchColumn& column = LaunchColumn::all()[i];
      const QRectF cell = launch->header()->cellRect(i);
      // These two may give up width at the narrow size but must not disappear.
      const bool kept = column.keyPath == LaunchSortKey::label || column.keyPath == LaunchSortKey::status;
      if (c.wide || kept) {
        EXPECT_GT(cell.width(), 0) << column.title.toStdString();
      }
      // A cell with no width is a column that was left out; the check above has already failed if
      // it was one that has to stay.
      if (cell.width() <= 0) continue;
      EXPECT_GE(cell.width(), launchTitles.horizontalAdvance(column.title)) << column.title.toStdString();
      EXPECT_LE(cell.right(), launch->header()->width()) << column.title.toStdString();
      // At the narrow size the label, status and program columns may become narrower than their
      // own width, though still wide enough for their titles. Any other column is either shown at
      // its full width or left out.
      const bool whole = !kept && column.keyPath != LaunchSortKey::program;
      if (column.width && (c.wide || whole)) {
        EXPECT_GE(cell.width(), *column.width) << column.title.toStdString();
      }
    }
    // The pane yields no further than its buttons stay whole.
    auto* pane = qobject_cast<LaunchItemDetailView*>(h.content().currentPane());
    ASSERT_NE(pane, nullptr);
    for (const QString& title : {QStringLiteral("Start"), QStringLiteral("Reveal"), QStringLiteral("Copy"),
                                 QStringLiteral("Remove")}) {
      const InspectorActionLabel* button = pane->action(title);
      ASSERT_NE(button, nullptr) << title.toStdString();
      EXPECT_GE(button->width(), button->sizeHint().width()) << title.toStdString();
      // Maps the button's right edge into the pane's coordinates, because the button may sit
      // inside nested widgets and its own x would be relative to its parent.
      EXPECT_LE(button->mapTo(pane, QPoint(button->width(), 0)).x(), pane->width()) << title.toStdString();
    }
  }
}

// Escape clears the text, then leaves the field; Find selects what is there so typing replaces it.
TEST(MainWindow, EscapeClearsThenLeavesAndFindSelectsTheText) {
  WindowHarness h;
  h.open({process(10, "alpha"), process(11, "beta")});
  TitleSearchField* field = h.content().titleBar()->searchField();
  for (AppMode mode : {AppMode::processes, AppMode::ports, AppMode::triage, AppMode::launchAgents}) {
    SCOPED_TRACE(toRaw(mode).toStdString());
    h.store->setMode(mode);
    h.store->setSearchText(QStringLiteral("alpha"));
    h.content().currentTable()->setFocus();
    QTest::keyClick(h.window.get(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(testsupport::waitUntil([&] { return field->lineEdit()->hasFocus(); }));
    EXPECT_EQ(field->lineEdit()->selectedText(), QStringLiteral("alpha"));
    // The selected "alpha" is replaced by what is typed. Without the selection the store would end
    // up with "alphabe".
    QTest::keyClicks(field->lineEdit(), QStringLiteral("be"));
    EXPECT_EQ(h.store->searchText(), QStringLiteral("be"));

    // The first Escape empties the text and keeps the focus; the second finds nothing to clear, so
    // it leaves the field and hands the focus to the table of the current view.
    QTest::keyClick(field->lineEdit(), Qt::Key_Escape);
    EXPECT_EQ(h.store->searchText(), QString());
    EXPECT_TRUE(field->lineEdit()->hasFocus());
    QTest::keyClick(field->lineEdit(), Qt::Key_Escape);
    EXPECT_FALSE(field->lineEdit()->hasFocus());
    EXPECT_TRUE(testsupport::waitUntil([&] { return h.content().currentTable()->hasFocus(); }));
  }
}

// Every hint finds something in its view, and the Ask view, which does not search, shows none of it.
TEST(MainWindow, PlaceholdersSuggestOnlyWhatTheViewSearches) {
  using F = SearchField;
  // Pairs each searching view with the fields its hints may use. A field name added to a view's
  // hints has to be in its row here, or the check below fails.
  const std::pair<AppMode, QList<F>> searched[] = {
      {AppMode::processes, SearchFields::processFields()},
      {AppMode::ports, {F::pid, F::user, F::name, F::path, F::port, F::sig, F::proto, F::state, F::exposed, F::listening, F::root}},
      {AppMode::triage, {F::pid, F::user, F::name, F::path, F::sig, F::rule, F::severity, F::root}},
      {AppMode::launchAgents, {F::pid, F::user, F::name, F::path, F::port, F::sig, F::state, F::root}},
  };
  for (const auto& [mode, fields] : searched) {
    const QStringList& hints = TitleSearchField::searchHints(mode);
    EXPECT_GE(hints.size(), 4) << toRaw(mode).toStdString();
    for (const QString& hint : hints) {
      const SearchQuery query = SearchQuery::parse(hint);
      // A hint must parse to a single term with a known field: a misspelt field name would
      // otherwise turn into a plain text search and go unnoticed.
      ASSERT_EQ(query.terms.size(), 1) << hint.toStdString();
      ASSERT_TRUE(query.terms[0].field.has_value()) << hint.toStdString();
      EXPECT_TRUE(fields.contains(*query.terms[0].field)) << hint.toStdString() << " in " << toRaw(mode).toStdString();
    }
  }
  EXPECT_TRUE(TitleSearchField::searchHints(AppMode::ask).isEmpty());

  WindowHarness h;
  h.open({process(10, "alpha")});
  TitleSearchField* field = h.content().titleBar()->searchField();
  // The text is set before the switch to Ask. The field then has to look empty and disabled while
  // the store keeps "alpha", so that the text is back as soon as a searching view is chosen.
  h.store->setSearchText(QStringLiteral("alpha"));
  h.store->setMode(AppMode::ask);
  EXPECT_FALSE(field->lineEdit()->isEnabled());
  EXPECT_EQ(field->lineEdit()->text(), QString());
  EXPECT_FALSE(field->showsClearButton());
  EXPECT_FALSE(field->clearButton()->isVisible());
  EXPECT_EQ(field->shownPlaceholder(), QStringLiteral("Search is not used in Ask"));
  EXPECT_EQ(h.store->searchText(), QStringLiteral("alpha")) << "kept for the other views";
  h.store->setMode(AppMode::ports);
  EXPECT_TRUE(field->lineEdit()->isEnabled());
  EXPECT_EQ(field->lineEdit()->text(), QStringLiteral("alpha"));
  EXPECT_TRUE(field->clearButton()->isVisible());
  // An empty field with focus shows the current view's first hint after "Try ".
  h.store->setSearchText(QString());
  field->lineEdit()->setFocus();
  EXPECT_EQ(field->shownPlaceholder(), QStringLiteral("Try ") + TitleSearchField::searchHints(AppMode::ports).first());
}

// The detail pane follows what the table shows: a search that hides the selected process clears
// the selection, and hiding the pane gives its width to the table.
TEST(MainWindow, ThePaneFollowsTheVisibleSelectionAndGivesWayWhenHidden) {
  WindowHarness h;
  h.open({process(10, "alpha"), process(11, "beta")});
  h.window->resize(1400, 800);
  // Both outcomes are checked: the search for "beta" hides process 10, which clears its selection,
  // but leaves process 11 in the table, which must stay selected.
  h.store->setSelection(10);
  ASSERT_EQ(h.store->selection(), std::optional<qint32>(10));
  h.store->setSearchText(QStringLiteral("beta"));
  EXPECT_TRUE(testsupport::waitUntil([&] { return !h.store->selection().has_value(); }));
  h.store->setSearchText(QString());
  h.store->setSelection(11);
  h.store->setSearchText(QStringLiteral("beta"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return h.content().processTable()->isVisible(); }));
  // Handles queued events first, so that a late clearing of the selection would have taken place
  // before the check that it is still there.
  QCoreApplication::processEvents();
  EXPECT_EQ(h.store->selection(), std::optional<qint32>(11));

  h.content().setShowInspector(false);
  // One pixel less than the split is allowed, the same pixel that the minimum width counts between
  // table and pane.
  EXPECT_TRUE(testsupport::waitUntil([&] { return h.content().currentTable()->width() >= h.content().split()->width() - 1; }))
      << h.content().currentTable()->width() << " of " << h.content().split()->width();
  h.content().setShowInspector(true);
  EXPECT_TRUE(testsupport::waitUntil([&] { return h.content().currentPane() && h.content().currentPane()->width() > 0; }));
}

// The funnel's filters and grouping act on the process list: they are offered in that view only.
TEST(MainWindow, TheFilterMenuIsOfferedInTheProcessesViewOnly) {
  // Goes through all modes in one window, so the button has to disappear and come back as the view
  // changes, not just start out right.
  WindowHarness h;
  h.open({process(10, "alpha")});
  for (AppMode mode : allAppModes()) {
    h.store->setMode(mode);
    EXPECT_EQ(h.content().titleBar()->filterButton()->isVisible(), mode == AppMode::processes) << toRaw(mode).toStdString();
  }
}

}  // namespace
