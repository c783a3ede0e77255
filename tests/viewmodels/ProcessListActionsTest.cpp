/*
 * Drives the store's actions and the state around them: signalling a process, loading or removing
 * launch items, choosing a selection and relaunching as root. Most cases fill the harness's fake
 * machine, call the store, and then poll for the outcome, since many answers arrive after the call
 * has returned. Counters on the machine, such as scans, definitionScans and liveReads, prove that
 * a refresh did or did not happen. The kill cases also fork a real child, so that the real signal
 * path runs against a process the test owns and reaps.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QSignalSpy>
#include <QThreadPool>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/wait.h>

#include "services/ProcessScanner.h"
#include "services/ProcessSignals.h"
#include "support/PollUntil.h"
#include "viewmodels/StoreFixture.h"

using namespace storetest;

namespace {

// A child that sleeps until signalled; reaped by waitpid to read how it ended.
struct Sleeper {
  // Set only while there is a child left to reap: it is -1 after a failed fork and again once
  // endedBy has collected the child. The destructor relies on this, because the pid of a reaped
  // child may be given to an unrelated process, which a late SIGKILL would hit.
  pid_t pid = -1;
  Sleeper() {
    pid = ::fork();
    // The child must leave through exec or _exit. Returning from here would run the rest of the
    // test program a second time, and plain exit would flush stdio buffers copied from the parent.
    if (pid == 0) {
      ::execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  // The signal that ended it, or 0 when it is still running after the wait. A loaded machine may
  // take seconds to run a signalled process to its end: the default limit only stops a hang.
  int endedBy(int timeoutMs = 20000) {
    // Stays 0 if the poll times out. Otherwise it is the number of the signal that killed the
    // child, or -1 when the child exited by itself, as sleep does after 30 seconds or as the 127
    // above does after a failed exec.
    int signal = 0;
    testsupport::pollUntil([&] {
      int status = 0;
      // With WNOHANG waitpid returns 0 at once while the child runs, which keeps the poll going.
      // Once it returns the pid the child is reaped, so a further call to endedBy makes sense only
      // after a result of 0.
      if (::waitpid(pid, &status, WNOHANG) != pid) return false;
      pid = -1;
      signal = WIFSIGNALED(status) ? WTERMSIG(status) : -1;
      return true;
    }, timeoutMs);
    return signal;
  }
  ~Sleeper() {
    // SIGKILL cannot be caught or ignored, so the blocking waitpid after it returns soon. Without
    // that waitpid the child would stay a zombie for the rest of the test run.
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
};

// Takes the start time from the live process, because a signal is sent only if pid and start time
// both match. If it cannot be read, the entry keeps the time that process() gave it.
ProcessEntry entryFor(qint32 pid, const QString& name) {
  ProcessEntry e = process(pid, name);
  if (auto started = ProcessScanner::startTime(pid)) e.startTime = *started;
  return e;
}

// Each round needs a child of its own, as the first one is dead by its end. An unforced kill must
// arrive as SIGTERM and a forced one as SIGKILL.
TEST(StoreKillTest, ConfirmedKillsSignalTheChildWithTheRightSignal) {
  for (const bool force : {false, true}) {
    Sleeper child;
    ASSERT_GT(child.pid, 0);
    QThread::msleep(20);  // let exec finish so the start time is settled
    StoreHarness h;
    h.setScan({entryFor(child.pid, QStringLiteral("sleep"))});
    h.make();
    ASSERT_TRUE(h.refreshNow());
    ProcessListServices live = ProcessListServices::live();
    // The real signal, pinned to the process the store listed.
    auto store = std::make_unique<ProcessListViewModel>([&] {
      // Only the signal is real. The other services stay those of the harness, so the store works
      // on the faked scan while the kill reaches the forked child.
      ProcessListServices s = h.services();
      s.sendSignal = live.sendSignal;
      return s;
    }());
    h.store = std::move(store);
    // The store was replaced, and requestKill ignores a pid that is not in the store's list, so
    // the new store has to scan before it can be asked.
    ASSERT_TRUE(h.refreshNow());
    h.store->requestKill(child.pid, force);
    ASSERT_TRUE(h.store->pendingKill().has_value());
    EXPECT_EQ(h.store->pendingKill()->name, QStringLiteral("sleep"));
    // A copy is taken because confirmKill clears the pending request while it is still working
    // with the one passed in.
    const KillRequest request = *h.store->pendingKill();
    h.store->confirmKill(request);
    EXPECT_FALSE(h.store->pendingKill().has_value());
    EXPECT_EQ(child.endedBy(), force ? SIGKILL : SIGTERM);
    EXPECT_FALSE(h.store->errorMessage().has_value());
    // The refresh 0.4 s later (shortened here).
    const int scans = h.machine->scans.load();
    // A successful kill must bring a new scan without being asked for one, or the ended process
    // would stay in the list.
    EXPECT_TRUE(testsupport::waitUntil([&] { return h.machine->scans.load() > scans; }));
  }
}

// A kill can be stopped at two stages. For pid 1 and the store's own pid (4242 in the harness)
// requestKill sets an error and leaves nothing pending. An error of the signal itself appears only
// after confirmKill.
TEST(StoreKillTest, RefusalsAndFailureTexts) {
  StoreHarness h;
  h.setScan({process(1, QStringLiteral("init")), process(h.pid, QStringLiteral("quorvane")),
             process(300, QStringLiteral("gone")), process(301, QStringLiteral("other"))});
  h.make();
  ASSERT_TRUE(h.refreshNow());
  auto& s = *h.store;

  s.requestKill(999, false);  // not listed: nothing at all
  EXPECT_FALSE(s.pendingKill().has_value());
  EXPECT_FALSE(s.errorMessage().has_value());

  s.requestKill(1, false);
  EXPECT_EQ(s.errorMessage().value_or(QString()), QStringLiteral("Quorvane refuses to signal init (PID 1)."));
  EXPECT_FALSE(s.pendingKill().has_value());
  s.requestKill(h.pid, true);
  EXPECT_EQ(s.errorMessage().value_or(QString()), QStringLiteral("Quorvane refuses to signal quorvane (PID 4242)."));

  struct Case {
    qint32 pid;
    int error;
    const char* text;
  };
  const Case cases[] = {
      {300, ESRCH, "Could not terminate gone (PID 300): %1."},
      {301, EPERM,
       "Could not terminate other (PID 301): %1. The process belongs to another user; root privileges are "
       "required."},
  };
  for (const Case& c : cases) {
    // The harness's signal answers with this errno, so whatever really runs under pid 300 or 301
    // is left alone.
    h.machine->signalError = c.error;
    s.requestKill(c.pid, false);
    const int scans = h.machine->scans.load();
    s.confirmKill(*s.pendingKill());
    // The system's reason in whatever language the C library speaks.
    EXPECT_EQ(s.errorMessage().value_or(QString()),
              QString::fromUtf8(c.text).arg(QString::fromLocal8Bit(std::strerror(c.error))));
    EXPECT_TRUE(h.idle());
    EXPECT_EQ(h.machine->scans.load(), scans);  // no refresh after a failure
  }
}

// A name holding "%N" is never substituted again.
TEST(StoreKillTest, PercentSequencesInANameAreKept) {
  StoreHarness h;
  // Chained QString::arg calls would go wrong with such names: once "job%1%3" is inserted, the
  // next arg would take the "%1" in it for its own place and put the pid there.
  h.setScan({process(1, QStringLiteral("worker%2")), process(300, QStringLiteral("job%1%3"))});
  h.make();
  ASSERT_TRUE(h.refreshNow());
  auto& s = *h.store;
  s.requestKill(1, false);
  EXPECT_EQ(s.errorMessage().value_or(QString()), QStringLiteral("Quorvane refuses to signal worker%2 (PID 1)."));
  h.machine->signalError = ESRCH;
  s.requestKill(300, false);
  s.confirmKill(*s.pendingKill());
  EXPECT_EQ(s.errorMessage().value_or(QString()), QStringLiteral("Could not terminate job%1%3 (PID 300): ") + QString::fromLocal8Bit(std::strerror(ESRCH)) + QLatin1Char('.'));
}

// A start time that does not match is answered with ESRCH, as if the process were gone. The second
// send uses the same pid with its true start time and succeeds, which shows that the time alone
// made the difference.
TEST(StoreKillTest, AProcessReplacedUnderItsPidIsNotSignalled) {
  Sleeper child;
  ASSERT_GT(child.pid, 0);
  QThread::msleep(20);
  // The request remembers an older start time: another process holds the pid now.
  const QDateTime stale = QDateTime::fromSecsSinceEpoch(1'000'000, Qt::UTC);
  EXPECT_EQ(ProcessSignals::send(child.pid, SIGTERM, stale), ESRCH);
  // Here 0, still running, is the wanted answer, and it is known only when the limit has passed.
  // The short limit saves the 20 seconds of the default.
  EXPECT_EQ(child.endedBy(200), 0);
  const auto started = ProcessScanner::startTime(child.pid);
  ASSERT_TRUE(started.has_value());
  EXPECT_EQ(ProcessSignals::send(child.pid, SIGTERM, *started), 0);
  EXPECT_EQ(child.endedBy(), SIGTERM);
}

LaunchItem item(const QString& label, LaunchItemKind kind, LaunchItemScope scope) {
  LaunchItem i;
  i.label = label;
  i.kind = kind;
  i.scope = scope;
  i.plistPath = QStringLiteral("/fixture/") + label + QStringLiteral(".plist");
  return i;
}

// The route depends on action, kind, scope and uid together. For uid 501, unloading a global
// daemon and removing a global agent go through admin, while unloading that same agent, or
// removing one of user scope, stays with the user. For uid 0 the global daemon goes by the user
// route too, since root has the rights already.
TEST(StoreLaunchActionTest, RoutesFollowKindScopeAndRoot) {
  struct Case {
    LaunchItemAction action;
    LaunchItemKind kind;
    LaunchItemScope scope;
    quint32 uid;
    const char* route;
  };
  const Case cases[] = {
      {LaunchItemAction::unload, LaunchItemKind::daemon, LaunchItemScope::global, 501, "admin"},
      {LaunchItemAction::unload, LaunchItemKind::agent, LaunchItemScope::global, 501, "user"},
      {LaunchItemAction::remove, LaunchItemKind::agent, LaunchItemScope::global, 501, "admin"},
      {LaunchItemAction::remove, LaunchItemKind::agent, LaunchItemScope::user, 501, "user"},
      {LaunchItemAction::load, LaunchItemKind::daemon, LaunchItemScope::global, 0, "user"},
      {LaunchItemAction::remove, LaunchItemKind::daemon, LaunchItemScope::global, 0, "user"},
  };
  for (const Case& c : cases) {
    StoreHarness h;
    h.uid = c.uid;
    h.make();
    const LaunchItem target = item(QStringLiteral("job"), c.kind, c.scope);
    h.store->performLaunchAction(c.action, target);
    // performLaunchAction returns before the action has ended, so the recorded actions are read
    // only when the store no longer reports one running.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !h.store->isRunningLaunchAction(); }));
    // This has to be an ASSERT, because first() must not be called on an empty list.
    ASSERT_EQ(h.machine->actions.size(), 1);
    // Actions are recorded as route, action and label. The fifth case, for example, gives
    // "user:Load:job".
    EXPECT_EQ(h.machine->actions.first(), QString::fromLatin1(c.route) + QLatin1Char(':') + toRaw(c.action) +
                                              QStringLiteral(":job"));
  }
}

// requestLaunchAction is the entry that may ask first, performLaunchAction the one that acts. An
// unload request is only held as pending, a load request skips the question, and both entries turn
// away an item of apple scope.
TEST(StoreLaunchActionTest, RequestsConfirmationsAndOneActionAtATime) {
  StoreHarness h;
  h.make();
  auto& s = *h.store;
  const LaunchItem agent = item(QStringLiteral("agent"), LaunchItemKind::agent, LaunchItemScope::user);
  const LaunchItem apple = item(QStringLiteral("apple"), LaunchItemKind::agent, LaunchItemScope::apple);

  s.requestLaunchAction(LaunchItemAction::unload, apple);
  s.performLaunchAction(LaunchItemAction::load, apple);
  EXPECT_FALSE(s.pendingLaunchAction().has_value());
  EXPECT_FALSE(s.isRunningLaunchAction());

  s.requestLaunchAction(LaunchItemAction::unload, agent);
  ASSERT_TRUE(s.pendingLaunchAction().has_value());
  EXPECT_EQ(s.pendingLaunchAction()->action, LaunchItemAction::unload);
  EXPECT_TRUE(h.machine->actions.isEmpty());

  // Keeps the load running long enough for the unload below to meet it. Without the delay the load
  // might be over by then and the unload would be accepted.
  h.machine->actionDelayMs = 200;
  s.requestLaunchAction(LaunchItemAction::load, agent);  // a load runs at once
  EXPECT_TRUE(s.isRunningLaunchAction());
  s.performLaunchAction(LaunchItemAction::unload, agent);  // ignored while one runs
  ASSERT_TRUE(testsupport::waitUntil([&] { return !s.isRunningLaunchAction(); }));
  // The whole list is compared, so an unload that had slipped through would show up as a second
  // entry.
  EXPECT_EQ(h.machine->actions, QStringList{QStringLiteral("user:Load:agent")});
}

// Cancelling is silent but still rescans. The selection is dropped only when the removal
// succeeded, since the item it points to is gone; after a cancel or a failure the item is still
// there to be selected.
TEST(StoreLaunchActionTest, EveryOutcomeRescansAndFailuresAreReported) {
  struct Case {
    PrivilegedResult result;
    const char* message;
    bool keepsSelection;
  };
  const Case cases[] = {
      {PrivilegedResult::succeeded(), nullptr, false},
      {PrivilegedResult::cancelled(), nullptr, true},
      {PrivilegedResult::failed(QStringLiteral("systemctl was not found at /bin/systemctl.")),
       "Could not remove agent: systemctl was not found at /bin/systemctl.", true},
      // what systemctl warned of, after it did the work
      {PrivilegedResult::succeeded(QStringLiteral("The unit files have no installation config.")),
       "Removed agent. systemctl said:\nThe unit files have no installation config.", false},
  };
  for (const Case& c : cases) {
    StoreHarness h;
    h.machine->actionResult = c.result;
    h.make();
    const LaunchItem agent = item(QStringLiteral("agent"), LaunchItemKind::agent, LaunchItemScope::user);
    h.store->setLaunchSelection(agent.id());
    // Read just before the action, so that the wait below is met by the rescan that follows the
    // action and not by an earlier one.
    const int scansBefore = h.machine->definitionScans.load();
    int finished = 0;
    QObject::connect(h.store.get(), &ProcessListViewModel::launchActionFinished, h.store.get(),
                     [&finished](LaunchItemAction, const LaunchItem&, const PrivilegedResult&) { ++finished; });
    h.store->performLaunchAction(LaunchItemAction::remove, agent);
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.machine->definitionScans.load() > scansBefore; }));
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(h.store->launchSelection().has_value(), c.keepsSelection);
    EXPECT_EQ(h.store->errorMessage().value_or(QString()), c.message ? QString::fromUtf8(c.message) : QString());
    // Success and a message are both needed for a warning. The failed case has a message but is an
    // error, and the first case succeeded without anything to tell; only the last case meets both
    // conditions.
    EXPECT_EQ(h.store->errorIsWarning(), c.result.kind == PrivilegedResult::Kind::succeeded && c.message);
  }
}

// Definitions and live state age differently. Live state is read again by the second refresh,
// while the definitions are kept for 30 seconds: refreshes at 0, 0, 30 and 31 seconds leave the
// scan count at 1, 1, 1 and 2. Forcing scans again at the same instant, which makes 3.
TEST(StoreLaunchRefreshTest, DefinitionsAreRescannedAfterThirtySecondsOrWhenForced) {
  StoreHarness h;
  h.machine->definitions = {item(QStringLiteral("a"), LaunchItemKind::agent, LaunchItemScope::user)};
  h.make();
  auto refresh = [&](bool force) {
    bool done = false;
    // The callback writes to a local of this lambda, so the lambda waits for it before it returns.
    // The second wait makes sure the items have reached the store.
    h.store->refreshLaunchItems(force, [&] { done = true; });
    return testsupport::waitUntil([&] { return done; }) && testsupport::waitUntil([&] {
             return !h.store->launchItems().isEmpty();
           });
  };
  ASSERT_TRUE(refresh(false));
  ASSERT_TRUE(refresh(false));
  EXPECT_EQ(h.machine->definitionScans.load(), 1);
  EXPECT_EQ(h.machine->liveReads.load(), 2);
  h.clock->advance(30);
  ASSERT_TRUE(refresh(false));
  EXPECT_EQ(h.machine->definitionScans.load(), 1);  // exactly 30 s is still fresh
  // Moving the steady clock alone is enough to outdate the definitions, so their age does not hang
  // on the wall clock.
  h.clock->steady += 1;
  ASSERT_TRUE(refresh(false));
  EXPECT_EQ(h.machine->definitionScans.load(), 2);
  ASSERT_TRUE(refresh(true));
  EXPECT_EQ(h.machine->definitionScans.load(), 3);
}

// The first refresh reads the launch items in every mode (the Persistence tile counts them); later
// refreshes outside Launch leave them to the watch.
TEST(StoreLaunchRefreshTest, ItemsAreReadAtStartWithLaunchClosed) {
  StoreHarness h;
  h.machine->definitions = {item(QStringLiteral("a"), LaunchItemKind::agent, LaunchItemScope::user),
                            item(QStringLiteral("b"), LaunchItemKind::daemon, LaunchItemScope::global)};
  h.make();
  // Paused and outside Launch, so neither the timer nor the mode asks for launch items. What is
  // counted below comes from the two explicit refreshes.
  h.store->setInterval(RefreshInterval::paused);
  h.store->setMode(AppMode::triage);
  ASSERT_TRUE(h.refreshNow());
  EXPECT_EQ(h.store->launchItems().size(), 2);
  ASSERT_TRUE(h.refreshNow());
  EXPECT_EQ(h.machine->definitionScans.load(), 1);
  EXPECT_EQ(h.machine->liveReads.load(), 1);
}

TEST(StoreLaunchRefreshTest, AForcedRescanDuringARefreshIsNotLost) {
  StoreHarness h;
  h.machine->definitions = {item(QStringLiteral("a"), LaunchItemKind::agent, LaunchItemScope::user)};
  h.make();
  // This scan may already have read the definitions when the forced request comes in. Folding the
  // two together could miss the very change the caller wants to see, so two scans are expected.
  h.store->refreshLaunchItems(false);
  h.store->refreshLaunchItems(true);  // arrives while the first runs
  EXPECT_TRUE(testsupport::waitUntil([&] { return h.machine->definitionScans.load() == 2; }));
}

// Live state is joined to a definition by unit name within the manager of its scope. The user
// agent a.service finds its entry in live.user and takes over pid 812, while d.service has no
// entry and counts as unloaded.
TEST(StoreLaunchRefreshTest, LiveStateIsMergedAndAManagerThatDidNotAnswerIsTold) {
  StoreHarness h;
  h.machine->definitions = {item(QStringLiteral("a.service"), LaunchItemKind::agent, LaunchItemScope::user),
                            item(QStringLiteral("d.service"), LaunchItemKind::daemon, LaunchItemScope::global)};
  LaunchItemScanner::LiveJob running;
  running.loadState = QStringLiteral("loaded");
  running.activeState = QStringLiteral("active");
  running.unitFileState = QStringLiteral("enabled");
  running.pid = 812;
  h.machine->live.user.insert(QStringLiteral("a.service"), running);
  h.machine->live.userAnswered = true;
  h.make();
  auto& s = *h.store;
  EXPECT_TRUE(s.launchManagerAnswered());  // nothing is claimed before the first refresh
  QSignalSpy answered(&s, &ProcessListViewModel::launchManagerAnsweredChanged);
  auto refresh = [&] {
    bool done = false;
    s.refreshLaunchItems(true, [&] { done = true; });
    return testsupport::waitUntil([&] { return done; });
  };
  ASSERT_TRUE(refresh());
  ASSERT_EQ(s.launchItems().size(), 2);
  EXPECT_EQ(s.launchItems()[0].pid, 812);
  // The item() helper does not set this, so it must come from the merged live state, whose unit
  // file is enabled.
  EXPECT_TRUE(s.launchItems()[0].runAtLoad);
  EXPECT_EQ(s.launchItems()[1].status(), LaunchItemStatus::unloaded);  // the system manager said nothing of it
  EXPECT_TRUE(s.launchManagerAnswered());
  EXPECT_EQ(answered.count(), 0);

  {
    std::lock_guard lock(h.machine->mutex);
    // An empty live state has neither jobs nor the answered flag. The definitions stay listed, but
    // the pid and state merged earlier must not linger. The lock is held because the services may
    // read this from another thread.
    h.machine->live = {};
  }
  ASSERT_TRUE(refresh());
  EXPECT_FALSE(s.launchManagerAnswered());
  // The signal tells of changes only: the first refresh confirmed the initial true and sent
  // nothing, this one turned it to false.
  EXPECT_EQ(answered.count(), 1);
  for (const LaunchItem& i : s.launchItems()) EXPECT_EQ(i.status(), LaunchItemStatus::unloaded);
}

TEST(StoreDetailTest, OnlyTheLatestSelectionsDetailShows) {
  StoreHarness h;
  h.setScan({process(10, QStringLiteral("a")), process(11, QStringLiteral("b"))});
  h.make();
  ASSERT_TRUE(h.refreshNow());
  auto& s = *h.store;
  h.machine->detail = [](const ProcessEntry& e) {
    if (e.pid == 10) QThread::msleep(200);  // A's load ends last
    ProcessDetail d;
    d.pid = e.pid;
    return d;
  };
  QSignalSpy details(&s, &ProcessListViewModel::detailChanged);
  s.setSelection(10);
  s.setSelection(11);
  ASSERT_TRUE(testsupport::waitUntil([&] { return s.detail().has_value(); }));
  // Waits for the slow load of pid 10 as well. Its result comes after that of 11 and must be
  // dropped; checking earlier would not show whether it overwrites the newer detail.
  EXPECT_TRUE(h.idle());
  ASSERT_TRUE(s.detail().has_value());
  EXPECT_EQ(s.detail()->pid, 11);
  EXPECT_FALSE(s.isLoadingDetail());

  h.machine->detail = [](const ProcessEntry& e) {
    QThread::msleep(300);
    ProcessDetail d;
    d.pid = e.pid;
    return d;
  };
  s.loadDetail(false);  // a reload keeps the old detail while loading
  EXPECT_TRUE(s.detail().has_value());
  EXPECT_TRUE(s.isLoadingDetail());
  // Clearing the selection in the middle of the load removes the detail and the loading state at
  // once, without waiting for the 300 ms to pass.
  s.setSelection(std::nullopt);
  EXPECT_FALSE(s.detail().has_value());
  EXPECT_FALSE(s.isLoadingDetail());
}

TEST(StoreSelectionTest, ParentChainPeersAndPortSelection) {
  StoreHarness h;
  ProcessEntry init = process(1, QStringLiteral("init"));
  init.ppid = 0;
  ProcessEntry shell = process(20, QStringLiteral("shell"));
  shell.ppid = 1;
  ProcessEntry server = process(21, QStringLiteral("server"));
  server.ppid = 20;
  ProcessEntry loopA = process(30, QStringLiteral("a"));
  loopA.ppid = 31;
  ProcessEntry loopB = process(31, QStringLiteral("b"));
  loopB.ppid = 30;
  h.setScan({init, shell, server, loopA, loopB},
            {{21, {listener(3, 8080), listener(4, 8080, QStringLiteral("::")), connection(5, 8080, 4000)}}});
  h.make();
  ASSERT_TRUE(h.refreshNow());
  auto& s = *h.store;
  auto pids = [](const QList<ProcessEntry>& chain) {
    QList<qint32> out;
    for (const auto& e : chain) out << e.pid;
    return out;
  };
  // The chain runs from the topmost ancestor down to the asked process, itself included. The climb
  // stops at a parent that is not listed, such as 0, or that was met before: from 30 it goes to
  // 31, whose parent 30 is already there.
  EXPECT_EQ(pids(s.parentChain(21)), (QList<qint32>{1, 20, 21}));
  EXPECT_EQ(pids(s.parentChain(1)), (QList<qint32>{1}));
  EXPECT_EQ(pids(s.parentChain(30)), (QList<qint32>{31, 30}));  // a cycle ends without repeating
  EXPECT_TRUE(s.parentChain(99).isEmpty());

  const PortEntry listening = s.ports().first();
  // Of the three sockets on port 8080 only the connection is a peer. The row itself and the IPv6
  // listener on the same port are left out.
  const auto peers = s.peers(listening);
  ASSERT_EQ(peers.size(), 1);
  EXPECT_FALSE(peers.first().isListening);

  // Selecting a port row selects its process too. An id that matches no row clears that selection
  // instead of keeping the last one.
  s.setPortSelection(listening.id());
  EXPECT_EQ(s.selection(), std::optional<qint32>(21));
  EXPECT_EQ(s.selectedPort(), listening);
  s.setPortSelection(QStringLiteral("no/such/row"));
  EXPECT_FALSE(s.selection().has_value());
}

TEST(StoreModeTest, SwitchingToLaunchAgentsRefreshesOnlyAfterStart) {
  StoreHarness h;
  h.defaults->setObject(0, QStringLiteral("RefreshInterval"));
  h.make();
  h.store->setMode(AppMode::launchAgents);
  EXPECT_TRUE(h.idle());
  EXPECT_EQ(h.machine->liveReads.load(), 0);
  EXPECT_EQ(h.defaults->object("AppMode").toString(), QStringLiteral("Launch Agents"));
  // Leaves the mode first, so that setting it again after start is a real change.
  h.store->setMode(AppMode::processes);
  h.store->start();
  h.store->setMode(AppMode::launchAgents);
  EXPECT_TRUE(testsupport::waitUntil([&] { return h.machine->liveReads.load() >= 1; }));
}

// A failed relaunch leaves this instance running with an error to show, while a launched one makes
// it terminate once, so that two do not run side by side.
TEST(StoreElevationTest, OutcomesOfTheRelaunch) {
  StoreHarness h;
  h.make();
  h.machine->elevation = ElevationResult::failed(QStringLiteral("the running image changed"));
  h.store->confirmElevation();
  ASSERT_TRUE(testsupport::waitUntil([&] { return h.store->errorMessage().has_value(); }));
  EXPECT_EQ(*h.store->errorMessage(), QStringLiteral("Could not relaunch with root access: the running image changed"));
  h.machine->elevation = ElevationResult::launched();
  h.store->confirmElevation();
  EXPECT_TRUE(testsupport::waitUntil([&] { return h.machine->terminated == 1; }));
}

// The administrator prompt may stay open for minutes: with a global pool of one thread the
// refreshes still go on while the relaunch and a privileged launch action wait on it.
TEST(StorePrivilegedThreadTest, RefreshesGoOnWhileThePromptStaysOpen) {
  // The pool belongs to the whole test program, so its size is put back at the end. The inner
  // block makes the store go away before that.
  QThreadPool* global = QThreadPool::globalInstance();
  const int threads = global->maxThreadCount();
  global->setMaxThreadCount(1);
  // Stands for the open dialog: both fakes below loop until it is false, and prompts counts how
  // many have entered. They run on other threads, hence the atomics, and both are declared outside
  // the block so that they outlive the store.
  std::atomic<bool> open{true};
  std::atomic<int> prompts{0};
  {
    StoreHarness h;
    h.setScan({process(10, QStringLiteral("alpha"))});
    ProcessListServices services = h.services();
    services.relaunchAsRoot = [&] {
      ++prompts;
      while (open.load()) QThread::msleep(1);
      return ElevationResult::cancelled();
    };
    services.runPrivileged = [&](LaunchItemAction, const LaunchItem&) {
      ++prompts;
      while (open.load()) QThread::msleep(1);
      return PrivilegedResult::cancelled();
    };
    h.store = std::make_unique<ProcessListViewModel>(services);
    h.store->setInterval(RefreshInterval::paused);
    LaunchItem daemon;
    daemon.label = QStringLiteral("org.example.daemon");
    daemon.kind = LaunchItemKind::daemon;
    daemon.scope = LaunchItemScope::global;
    h.store->confirmElevation();
    h.store->performLaunchAction(LaunchItemAction::unload, daemon);
    // Both prompts must be open before the refreshes begin, or the rounds below would prove
    // nothing. If either of them sat on the single global thread, no refresh using that pool could
    // finish.
    ASSERT_TRUE(testsupport::waitUntil([&] { return prompts.load() == 2; }));
    // The action stays running, so each refresh is waited for alone, not for the store to be idle.
    for (int round = 0; round < 3; ++round) {
      bool finished = false;
      h.store->refresh([&finished] { finished = true; });
      EXPECT_TRUE(testsupport::waitUntil([&] { return finished; })) << round;
    }
    EXPECT_EQ(h.store->processes().size(), 1);
    // Lets both fakes return as cancelled. The wait after it sees the launch action end before the
    // harness is torn down.
    open = false;
    EXPECT_TRUE(testsupport::waitUntil([&] { return !h.store->isRunningLaunchAction(); }));
  }
  global->setMaxThreadCount(threads);
}

}  // namespace
