/*
 * Checks what the store derives from a scan: triage findings and the notifications for them, the
 * filtered, sorted and grouped lists, and the menu bar label. The cases fill the harness's fake
 * machine, refresh, and read the derived state back. Signature verdicts may arrive after the
 * refresh that asked for them has ended, so cases that need a finding wait for it separately.
 * Filters, mutes and sort order carry over from one step of a case to the next, so the order of
 * the steps matters.
 */
#include <gtest/gtest.h>

#include "services/TriageRules.h"
#include "viewmodels/StoreFixture.h"

using namespace storetest;

namespace {

// The path is part of the finding's id, "unsignedExposed#path:" followed by the path. The scanned
// entry, the signature table and the mute list must therefore use the same string.
const QString kUnsignedPath = QStringLiteral("/opt/x/bin/listener");
const QString kRootPath = QStringLiteral("/opt/x/bin/rootd");

SignatureInfo unsignedSignature() {
  SignatureInfo s;
  s.kind = SigningKind::unsigned_;
  return s;
}

// A scan with one unsigned process listening on all interfaces (a critical finding).
void scanWithCriticalFinding(StoreHarness& h, qint32 pid = 10, const QString& path = kUnsignedPath) {
  h.machine->signatures.insert(path, unsignedSignature());
  h.setScan({process(pid, QStringLiteral("listener"), 501, path)}, {{pid, {listener(3, 9000)}}});
}

// One row of settings and surroundings. The switches and the mute are stored before the store is
// made, while active, the application being in front, matters only when onlyBackground is set. The
// name is printed when the row fails.
struct NotifyCase {
  const char* name;
  bool critical;
  bool medium;
  bool onlyBackground;
  bool active;
  bool muted;
  bool expectPosted;
};

// The first row is the one that posts. Rows two, three and five each change one thing in it and
// fall silent, and row four shows that an active application is no hindrance once the background
// is not required.
TEST(StoreNotificationTest, Matrix) {
  const NotifyCase cases[] = {
      {"all on, background", true, false, true, false, false, true},
      {"critical off", false, false, true, false, false, false},
      {"active while only background", true, false, true, true, false, false},
      {"active, background not required", true, false, false, true, false, true},
      {"muted", true, false, true, false, true, false},
  };
  for (const NotifyCase& c : cases) {
    StoreHarness h;
    h.defaults->setObject(c.critical, QStringLiteral("NotifyCriticalFindings"));
    h.defaults->setObject(c.medium, QStringLiteral("NotifyMediumFindings"));
    h.defaults->setObject(c.onlyBackground, QStringLiteral("NotifyOnlyInBackground"));
    // The mute is written straight into the settings by id, because the finding does not exist yet
    // and could not be muted through the store.
    if (c.muted)
      h.defaults->setObject(QVariantList{QStringLiteral("unsignedExposed#path:") + kUnsignedPath},
                            QStringLiteral("TriageMutedFindings"));
    h.machine->active = c.active;
    // The baseline needs a scan without the finding. Were the listener in it already, no row would
    // post anything and the matrix could not tell the settings apart.
    h.setScan({process(5, QStringLiteral("quiet"))});
    h.make();
    // Baseline: the first scan and its signatures are never notified.
    ASSERT_TRUE(h.refreshNow());
    // A critical finding appears later.
    scanWithCriticalFinding(h);
    ASSERT_TRUE(h.refreshNow());
    // The silent rows wait too: an empty list of posts means something only once the finding
    // exists. A muted finding still counts in findings(), so the wait ends in the last row as
    // well.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !h.store->findings().isEmpty(); }));
    EXPECT_TRUE(h.idle());
    EXPECT_EQ(!h.notifier->posted.isEmpty(), c.expectPosted) << c.name;
    // Never twice for one finding.
    ASSERT_TRUE(h.refreshNow());
    EXPECT_LE(h.notifier->posted.size(), 1) << c.name;
  }
}

// A finding whose process was in the first scan belongs to the baseline, even if its signature
// verdict comes in after that refresh. It is not announced, yet it gets a first-seen time and the
// history is saved.
TEST(StoreNotificationTest, BaselineIsNeverNotifiedEvenWithAnEmptyHistory) {
  StoreHarness h;
  h.defaults->setObject(true, QStringLiteral("NotifyCriticalFindings"));
  scanWithCriticalFinding(h);
  h.make();
  ASSERT_TRUE(h.refreshNow());
  ASSERT_TRUE(testsupport::waitUntil([&] { return !h.store->findings().isEmpty(); }));
  EXPECT_TRUE(h.idle());
  EXPECT_TRUE(h.notifier->posted.isEmpty());
  ASSERT_FALSE(h.store->findings().first().firstSeen == std::nullopt);
  EXPECT_GE(h.machine->saves, 1);

  // Unlike a store that stays silent for its whole first run, a later finding is announced.
  scanWithCriticalFinding(h, 11, QStringLiteral("/opt/y/bin/other"));
  // Process 11 has taken the place of process 10 in the scan. Its path has no verdict yet, so the
  // finding, and with it the notification, may come only after this refresh has ended.
  ASSERT_TRUE(h.refreshNow());
  ASSERT_TRUE(testsupport::waitUntil([&] { return !h.notifier->posted.isEmpty(); }));
  EXPECT_EQ(h.notifier->posted, QStringList{QStringLiteral("unsignedExposed#path:/opt/y/bin/other")});
}

// The notifier's refusal comes after the setter has returned, so the setting is on for a while and
// then withdrawn. The stored value must go back as well, or the next start would believe that
// notifications are on.
TEST(StoreNotificationTest, RefusedNotificationsTurnTheSettingBackOff) {
  StoreHarness h;
  h.notifier->reason = QStringLiteral("No notification service is running.");
  h.make();
  h.store->setNotifyOnCritical(true);
  ASSERT_TRUE(testsupport::waitUntil([&] { return !h.store->notifyOnCritical(); }));
  EXPECT_EQ(h.store->errorMessage().value_or(QString()),
            QStringLiteral("Quorvane could not turn on notifications for new critical findings. No notification "
                           "service is running. Notifications need the desktop's notification service and "
                           "permission in your desktop's settings."));
  EXPECT_FALSE(h.defaults->object("NotifyCriticalFindings").toBool());
}

// A refresh ends before the package checks it started: until they end the store names them,
// and it tells their end once their verdicts, and the findings that follow, are in.
TEST(StoreFindingsTest, ChecksUnderWayAreNamedUntilTheirVerdictsAreIn) {
  StoreHarness h;
  scanWithCriticalFinding(h);
  h.make();
  int finished = 0;
  // The expectations sit inside the handler because they concern the moment of the signal: by then
  // the list of checks must be empty and the finding in place, so a listener can read the final
  // state at once.
  QObject::connect(h.store.get(), &ProcessListViewModel::checksFinished, [&] {
    ++finished;
    EXPECT_TRUE(h.store->pendingChecks().isEmpty());
    EXPECT_EQ(h.store->findings().size(), 1);
  });
  // Holding the signatures keeps the check open after the refresh has finished. The state in
  // between can then be looked at without racing against the verdict.
  h.machine->signaturesHeld = true;
  bool refreshed = false;
  h.store->refresh([&] { refreshed = true; });
  ASSERT_TRUE(testsupport::waitUntil([&] { return refreshed; }));
  EXPECT_EQ(h.store->pendingChecks(), QStringList{kUnsignedPath});
  EXPECT_TRUE(h.store->findings().isEmpty());
  EXPECT_EQ(finished, 0);
  h.machine->signaturesHeld = false;
  ASSERT_TRUE(testsupport::waitUntil([&] { return finished == 1; }));
  ASSERT_EQ(h.store->findings().size(), 1);
  EXPECT_EQ(h.store->findings().first().rule, FindingRule::unsignedExposed);
  // A refresh with nothing new to check starts none and tells nothing.
  ASSERT_TRUE(h.refreshNow());
  EXPECT_TRUE(h.store->pendingChecks().isEmpty());
  EXPECT_EQ(finished, 1);
}

// The same unsigned path and the same listener raise a critical finding in the other cases. Here
// only the pid is different, and it is enough to leave the process out.
TEST(StoreFindingsTest, OwnProcessIsNeverReported) {
  StoreHarness h;
  h.machine->signatures.insert(kUnsignedPath, unsignedSignature());
  h.setScan({process(h.pid, QStringLiteral("quorvane"), 501, kUnsignedPath)}, {{h.pid, {listener(3, 9000)}}});
  h.make();
  ASSERT_TRUE(h.refreshNow());
  EXPECT_TRUE(h.idle());
  EXPECT_TRUE(h.store->findings().isEmpty());
}

TEST(StoreFindingsTest, LaunchJobCountLeavesOutApplesOwnOnceSigned) {
  StoreHarness h;
  const QString path = QStringLiteral("/usr/libexec/helperd");
  LaunchJobInfo job;
  job.label = QStringLiteral("helper.service");
  job.plistPath = QStringLiteral("/etc/systemd/system/helper.service");
  // Jobs are looked up by pid and signatures by path. The entry scanned below, pid 20 with this
  // path, ties the two together.
  h.machine->jobs.insert(20, job);
  SignatureInfo apple;
  apple.kind = SigningKind::apple;
  h.machine->signatures.insert(path, apple);
  h.machine->scanDelayMs = 0;
  h.setScan({process(20, QStringLiteral("helperd"), 0, path)});
  h.make();
  bool finished = false;
  h.store->refresh([&] { finished = true; });
  ASSERT_TRUE(testsupport::waitUntil([&] { return finished; }));
  // Counted before its signature is known, left out after.
  ASSERT_TRUE(testsupport::waitUntil([&] { return h.store->launchJobCount() == 0; }));
}

TEST(StoreListsTest, FiltersSearchAndSorts) {
  StoreHarness h;
  ProcessEntry mine = process(10, QStringLiteral("editor"));
  mine.cpu = 5;
  ProcessEntry rootd = process(11, QStringLiteral("rootd"), 0);
  rootd.cpu = 50;
  rootd.listeningPorts = {{QStringLiteral("TCP"), 22}};
  ProcessEntry other = process(12, QStringLiteral("worker"));
  other.cpu = 20;
  h.setScan({mine, rootd, other},
            {{11,
              {listener(3, 22), listener(4, 53, QStringLiteral("127.0.0.53"), QStringLiteral("UDP")),
               listener(5, 631, QStringLiteral("127.0.0.1")), connection(6, 22, 50000)}}});
  h.make();
  ASSERT_TRUE(h.refreshNow());
  auto& s = *h.store;

  auto pids = [](const QList<ProcessEntry>& rows) {
    QList<qint32> out;
    for (const auto& r : rows) out << r.pid;
    return out;
  };
  EXPECT_EQ(pids(s.visibleProcesses()), (QList<qint32>{11, 12, 10}));  // CPU, highest first
  s.setOnlyMine(true);
  EXPECT_EQ(pids(s.visibleProcesses()), (QList<qint32>{12, 10}));
  s.setOnlyListening(true);
  // The filters add up. The only listening process is rootd, which belongs to another user, so
  // nothing passes both.
  EXPECT_TRUE(s.visibleProcesses().isEmpty());
  s.setOnlyMine(false);
  s.setOnlyListening(false);
  s.setSearchText(QStringLiteral("user:root"));
  EXPECT_EQ(pids(s.visibleProcesses()), (QList<qint32>{11}));
  s.setSearchText(QString());

  struct PortCase {
    PortFilter filter;
    int rows;
  };
  const PortCase portCases[] = {
      {PortFilter::all, 4}, {PortFilter::listening, 3}, {PortFilter::established, 1}, {PortFilter::localhost, 2}};
  for (const auto& c : portCases) {
    s.setPortFilter(c.filter);
    EXPECT_EQ(s.visiblePorts().size(), c.rows) << toRaw(c.filter).toStdString();
    EXPECT_EQ(s.portCount(c.filter), c.rows);
  }
  s.setPortFilter(PortFilter::listening);
  // Ports 53 and 631 listen on loopback only and drop out, although their process is exposed
  // through port 22.
  s.setSearchText(QStringLiteral("exposed:yes"));
  EXPECT_EQ(s.visiblePorts().size(), 1);  // on ports the row itself must listen beyond loopback
}

TEST(StoreListsTest, DiagnosisIsMemoizedOnGenerationTextAndFilters) {
  StoreHarness h;
  h.setScan({process(10, QStringLiteral("editor"))});
  h.make();
  ASSERT_TRUE(h.refreshNow());
  auto& s = *h.store;
  s.setSearchText(QStringLiteral("port:80"));
  const auto first = s.processSearchDiagnosis();
  // No process in the scan holds port 80, yet a status is given: it says that the port is not
  // listening, which differs from having no port in the search.
  EXPECT_EQ(first.portStatus.has_value(), true);
  EXPECT_FALSE(first.portStatus->isListening);
  EXPECT_EQ(s.processSearchDiagnosis(), first);
  // The added space makes a different text, so the remembered answer no longer fits, but the port
  // read from it is still 80.
  s.setSearchText(QStringLiteral("port:80 "));
  EXPECT_EQ(s.processSearchDiagnosis().portStatus->port, 80);
}

// Filter and mute work at different depths. The severity filter hides a finding from
// visibleFindings() only, a mute takes it out of unmutedFindings() too, and findings() keeps it in
// both cases.
TEST(StoreListsTest, SeverityFilterAndMutes) {
  StoreHarness h;
  scanWithCriticalFinding(h);
  h.make();
  ASSERT_TRUE(h.refreshNow());
  ASSERT_TRUE(testsupport::waitUntil([&] { return !h.store->findings().isEmpty(); }));
  auto& s = *h.store;
  const QString id = s.findings().first().id();
  EXPECT_FALSE(s.visibleFindings().isEmpty());
  s.toggleSeverity(Severity::critical);
  s.toggleSeverity(Severity::medium);
  EXPECT_TRUE(s.visibleFindings().isEmpty());
  EXPECT_FALSE(s.unmutedFindings().isEmpty());
  // With both severities off an empty list is stored. A filter that lets nothing through is a
  // valid choice and has to differ from one that was never set.
  EXPECT_EQ(h.defaults->object("TriageSeverityFilter").toList(), QVariantList());
  // Critical is let through again, so that the finding is visible when it is selected and muted.
  s.toggleSeverity(Severity::critical);

  s.setFindingSelection(id);
  s.mute(id);
  EXPECT_FALSE(s.findingSelection().has_value());
  EXPECT_TRUE(s.unmutedFindings().isEmpty());
  EXPECT_EQ(s.findings().size(), 1);
  EXPECT_EQ(s.selectedFinding(), std::nullopt);
  s.setFindingSelection(id);
  EXPECT_TRUE(s.selectedFinding().has_value());  // muted ones are still selectable
  // Unmuting stores an empty list and leaves the key in place.
  s.unmuteAll();
  EXPECT_TRUE(h.defaults->contains("TriageMutedFindings"));
  EXPECT_TRUE(h.defaults->object("TriageMutedFindings").toList().isEmpty());
}

TEST(StoreGroupsTest, GroupsExpansionAndConnectionCounts) {
  StoreHarness h;
  ProcessEntry web = process(30, QStringLiteral("web"));
  web.listeningPorts = {{QStringLiteral("TCP"), 8080}};
  ProcessEntry web2 = process(31, QStringLiteral("web"));
  ProcessEntry solo = process(32, QStringLiteral("solo"));
  h.setScan({web, web2, solo},
            {{30,
              {listener(3, 8080), listener(4, 8080, QStringLiteral("::")), connection(5, 8080, 40001),
               connection(6, 8080, 40002), connection(7, 8080, 40003)}}});
  h.make();
  ASSERT_TRUE(h.refreshNow());
  auto& s = *h.store;
  // None of these processes has an application, so the group key falls back to the name: both
  // processes called web share "name:web", and solo is alone.
  s.setGroupMode(GroupMode::app);
  s.setSortOrder({{ProcessSortKey::pid, SortOrder::reverse}});
  auto groups = s.groups(s.processes());
  ASSERT_EQ(groups.size(), 2);
  EXPECT_EQ(groups[0].key, QStringLiteral("name:solo"));  // by the representatives' pids: 32, then 30
  EXPECT_EQ(groups[1].members.size(), 2);
  s.setSortOrder({{ProcessSortKey::pid, SortOrder::forward}});
  groups = s.groups(s.processes());
  EXPECT_EQ(groups[0].key, QStringLiteral("name:web"));  // not by title
  EXPECT_EQ(groups[0].aggregate.pid, 30);
  s.setSortOrder({{ProcessSortKey::name, SortOrder::reverse}});
  groups = s.groups(s.processes());
  EXPECT_EQ(groups[0].key, QStringLiteral("name:web"));  // by the aggregate rows, in the comparator's direction

  s.setPortFilter(PortFilter::all);
  const auto portGroups = s.portGroups(s.visiblePorts());
  // Both listeners on 8080 belong to process 30 and see the same three connections. Adding them up
  // per listener would give 6.
  ASSERT_EQ(portGroups.size(), 1);
  EXPECT_EQ(portGroups[0].connections, 3);  // once per (pid, port), not per IPv4/IPv6 listener

  EXPECT_FALSE(s.isGroupExpanded(QStringLiteral("name:web")));
  s.setGroup(QStringLiteral("name:web"), true);
  EXPECT_TRUE(s.isGroupExpanded(QStringLiteral("name:web")));
  // Closed again first, so that only the search can be what opens it in the next check.
  s.setAllGroups({QStringLiteral("name:web")}, false);
  s.setSearchText(QStringLiteral("w"));
  EXPECT_TRUE(s.isGroupExpanded(QStringLiteral("name:web")));  // every group is open while searching
  // Blanks alone are no search, so the group's own closed state shows again.
  s.setSearchText(QStringLiteral("  "));
  EXPECT_FALSE(s.isGroupExpanded(QStringLiteral("name:web")));
}

// In the CPU style the critical finding first takes the place of the percentage. Once it has been
// filtered out and muted, the same style shows the figure.
TEST(StoreMenuBarTest, LabelTable) {
  StoreHarness h;
  scanWithCriticalFinding(h);
  // User and system add up to 120, which the label caps at 100. For memory, 300 and 100 out of
  // 1000 physical give 40 percent.
  h.machine->cpu.user = 80;
  h.machine->cpu.system = 40;
  h.machine->memory.physical = 1000;
  h.machine->memory.appMemory = 300;
  h.machine->memory.wired = 100;
  h.make();
  ASSERT_TRUE(h.refreshNow());
  ASSERT_TRUE(testsupport::waitUntil([&] { return !h.store->findings().isEmpty(); }));
  auto& s = *h.store;
  const QString id = s.findings().first().id();

  s.setMenuBarLabelStyle(MenuBarLabelStyle::cpu);
  EXPECT_EQ(s.menuBarLabel(), MenuBarLabelState::criticalCount(1));
  s.setMenuBarLabelStyle(MenuBarLabelStyle::findings);
  s.toggleSeverity(Severity::critical);  // filter now {medium}
  // The count is 0 here and again at the end of the memory checks, but the flag differs: it is
  // true while the filter hides an unmuted finding, and false once that finding is muted.
  EXPECT_EQ(s.menuBarLabel(), MenuBarLabelState::findingsCount(0, true));
  s.setMenuBarLabelStyle(MenuBarLabelStyle::iconOnly);
  EXPECT_EQ(s.menuBarLabel(), MenuBarLabelState::icon());
  s.mute(id);
  s.setMenuBarLabelStyle(MenuBarLabelStyle::cpu);
  EXPECT_EQ(s.menuBarLabel(), MenuBarLabelState::cpuPercent(100));
  s.setMenuBarLabelStyle(MenuBarLabelStyle::memory);
  EXPECT_EQ(s.menuBarLabel(), MenuBarLabelState::memoryPercent(40));
  s.setMenuBarLabelStyle(MenuBarLabelStyle::findings);
  EXPECT_EQ(s.menuBarLabel(), MenuBarLabelState::findingsCount(0, false));

  EXPECT_EQ(s.sampleSpanLabel(), QStringLiteral("80s"));
  s.setInterval(RefreshInterval::paused);
  EXPECT_EQ(s.sampleSpanLabel(), QStringLiteral("paused"));
}

TEST(StoreMenuBarTest, FindingPreviewKeepsThreeInTriageOrder) {
  StoreHarness h;
  QList<ProcessEntry> processes;
  QHash<qint32, QList<SocketInfo>> sockets;
  // Each process gets a path of its own because the path goes into the finding's id. With one
  // shared path the five could not be told apart or muted one by one.
  for (int i = 0; i < 5; ++i) {
    const QString path = QStringLiteral("/opt/p%1/bin/listener").arg(i);
    h.machine->signatures.insert(path, unsignedSignature());
    processes.append(process(100 + i, QStringLiteral("listener%1").arg(i), 501, path));
    sockets.insert(100 + i, {listener(3, quint16(9000 + i))});
  }
  h.setScan(processes, sockets);
  h.make();
  ASSERT_TRUE(h.refreshNow());
  // Verdicts may come in one after another, so the preview is compared only when all five findings
  // are there. A finding arriving later could change the first three.
  ASSERT_TRUE(testsupport::waitUntil([&] { return h.store->findings().size() >= 5; }));
  const auto preview = h.store->findingPreview();
  ASSERT_EQ(preview.size(), 3);
  EXPECT_EQ(preview, TriageRules::sorted(h.store->visibleFindings()).mid(0, 3));
  for (const Finding& f : h.store->findings()) h.store->mute(f.id());
  EXPECT_TRUE(h.store->findingPreview().isEmpty());
}

}  // namespace

// Applications key the groups and title them; By Ancestor puts a process with the first process
// up its chain that has one, By App with its own.
TEST(StoreGroupsTest, ApplicationsByAppAndByAncestor) {
  StoreHarness h;
  ProcessEntry init = process(1, QStringLiteral("systemd"));
  ProcessEntry terminal = process(300, QStringLiteral("gnome-terminal-server"));
  terminal.ppid = 1;
  ProcessEntry shell = process(302, QStringLiteral("bash"));
  shell.ppid = 300;
  ProcessEntry build = process(303, QStringLiteral("make"));
  build.ppid = 302;
  ProcessEntry browser = process(400, QStringLiteral("firefox"));
  browser.ppid = 1;
  ProcessEntry helper = process(401, QStringLiteral("Web Content"));
  helper.ppid = 400;
  h.setScan({init, terminal, shell, build, browser, helper});
  ProcessListServices services = h.services();
  int asked = 0;
  // The application is known for the terminal, the browser and its helper. The other three get
  // none and are titled by their own names.
  services.applicationOf = [&asked](const ProcessEntry& p) -> std::optional<AppRef> {
    ++asked;
    if (p.pid == 300) return AppRef{QStringLiteral("app:org.gnome.Terminal"), QStringLiteral("Terminal"), {}};
    if (p.pid == 400 || p.pid == 401) return AppRef{QStringLiteral("app:firefox"), QStringLiteral("Firefox"), {}};
    return std::nullopt;
  };
  h.store = std::make_unique<ProcessListViewModel>(services);
  ASSERT_TRUE(h.refreshNow());
  auto& s = *h.store;
  // Sorting by pid fixes the order of groups and members, so that a whole grouping can be compared
  // as one string.
  s.setSortOrder({{ProcessSortKey::pid, SortOrder::forward}});
  const auto shape = [&s] {
    QStringList out;
    for (const ProcessGroup& g : s.groups(s.processes())) {
      QStringList pids;
      for (const ProcessEntry& m : g.members) pids << QString::number(m.pid);
      out << g.title + QLatin1Char('=') + pids.join(QLatin1Char(','));
    }
    return out.join(QLatin1Char(' '));
  };
  s.setGroupMode(GroupMode::app);
  EXPECT_EQ(shape(), QStringLiteral("systemd=1 Terminal=300 bash=302 make=303 Firefox=400,401"));
  s.setGroupMode(GroupMode::ancestor);
  // From make (303) the climb goes over bash (302), which has no application, to the terminal
  // (300), so all three share its group. For systemd nothing is found up the chain and it stays
  // alone, and the helper (401) has the browser's application itself.
  EXPECT_EQ(shape(), QStringLiteral("systemd=1 Terminal=300,302,303 Firefox=400,401"));
  EXPECT_EQ(s.groupTitle(QStringLiteral("app:firefox")), QStringLiteral("Firefox"));
  // Both modes have grouped the processes by now, so one more grouping of the same scan must be
  // answered from what is remembered.
  const int before = asked;
  (void)shape();
  EXPECT_EQ(asked, before);  // asked once per process
}
