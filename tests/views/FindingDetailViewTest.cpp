/*
 * Drives the finding detail pane over a store on a fake machine and reads back the cards, rows and
 * buttons it builds. PaneHarness sets the scan, runs one refresh, puts canned findings in the
 * store and shows the pane; a test then selects a finding through the store and waits for idle
 * before looking at the content. The order matters, because a refresh replaces the canned
 * findings. Clicks are checked by what they leave in the store, such as the pending kill, the
 * mode, the selection and the muted findings.
 */
#include <QAbstractButton>
#include <QScrollArea>
#include <QTest>

#include "support/TestSupport.h"
#include "viewmodels/StoreFixture.h"
#include "views/inspector/InspectorActionLabel.h"
#include "views/inspector/InspectorRow.h"
#include "views/inspector/InspectorSection.h"
#include "views/inspector/InspectorValue.h"
#include "views/inspector/PathRow.h"
#include "views/kit/ContentUnavailableView.h"
#include "views/kit/LinkButton.h"
#include "views/kit/PlainText.h"
#include "views/kit/SignatureBadge.h"
#include "views/processes/ProcessTableView.h"
#include "views/triage/FindingDetailView.h"
#include "views/triage/InstanceRow.h"
#include "views/triage/SeverityBadge.h"

using namespace storetest;

namespace {

// The executables of the fixture's processes are files that exist, so that Reveal is offered.
QString programPath(const QString& name) {
  // Static, so the files stay on disk between tests and a name gives the same path on each call.
  // That lets a finding and a process entry agree on one executable.
  static QTemporaryDir dir;
  const QString path = dir.filePath(name);
  QFile file(path);
  // Opening for writing is enough to create an empty file; one that exists is left alone.
  if (!file.exists() && file.open(QIODevice::WriteOnly)) file.close();
  return path;
}

// Builds a finding whose key and path both come from the same file, which is created on the way.
// Evidence, first-seen time and timestamp keep their defaults until a test fills them in.
Finding finding(FindingRule rule, const QString& name, QList<qint32> pids) {
  Finding f;
  f.rule = rule;
  f.key = QStringLiteral("path:") + programPath(name);
  f.processName = name;
  f.path = programPath(name);
  f.pids = std::move(pids);
  f.subtitle = name;
  return f;
}

// A shown pane over a store with one finished refresh (pid 4242 is the store's own).
struct PaneHarness : StoreHarness {
  // A member of the derived struct is destroyed before the base's members, so the pane goes before
  // the store it refers to.
  std::unique_ptr<FindingDetailView> pane;

  // The default scan has one process with an executable on disk (10), one of user 0 without a path
  // (20) and the store's own (4242). A test that needs a process to be gone uses a pid outside
  // this list.
  void open(const QList<Finding>& findings,
            QList<ProcessEntry> processes = {process(10, "ten", 501, programPath(QStringLiteral("ten"))),
                                             process(20, "twenty", 0), process(4242, "me")}) {
    setScan(std::move(processes));
    make();
    // Paused, so that no refresh on a timer can replace the canned findings between two steps of a
    // test.
    store->setInterval(RefreshInterval::paused);
    EXPECT_TRUE(refreshNow());
    // Has to follow the refresh, which would drop findings set before it.
    store->setFindings(findings);
    pane = std::make_unique<FindingDetailView>(*store);
    pane->resize(420, 900);
    pane->show();
    EXPECT_TRUE(idle());
  }

  // Goes through the store, as the pane follows the store's selection. The finding must be in the
  // store already, or the pane stays on its placeholder.
  void select(const Finding& f) {
    store->setFindingSelection(f.id());
    EXPECT_TRUE(idle());
  }

  FindingDetailContent* content() { return pane->content(); }

  // label → value text of a card's rows.
  QHash<QString, QString> values(const QString& title) {
    // A repeated label keeps its last value, because insert() replaces; tests with duplicate
    // labels read the rows by index instead. A missing card gives an empty hash, so value() then
    // returns an empty string.
    QHash<QString, QString> out;
    InspectorSection* card = content()->section(title);
    if (!card) return out;
    for (QWidget* row : card->rows()) {
      auto* r = qobject_cast<InspectorRow*>(row);
      if (!r) continue;
      // A link is asked for its label() before the general button case is tried: the label is the
      // name as given, while the text it draws may carry isolation marks around that name.
      if (auto* v = qobject_cast<InspectorValue*>(r->value())) out.insert(r->label(), v->text());
      else if (auto* link = qobject_cast<LinkButton*>(r->value())) out.insert(r->label(), link->label());
      else if (auto* b = qobject_cast<QAbstractButton*>(r->value())) out.insert(r->label(), b->text());
      else out.insert(r->label(), QString());
    }
    return out;
  }

  // Titles in the order of the sections, so a comparison with a list checks both which cards exist
  // and how they are ordered.
  QStringList titles() {
    QStringList out;
    for (InspectorSection* s : content()->sections()) out.append(s->title());
    return out;
  }
};

TEST(FindingPane, PlaceholderWithoutASelectedFinding) {
  PaneHarness h;
  // The finding is in the store from the start, so the first placeholder is due to the missing
  // selection and not to an empty list.
  const Finding f = finding(FindingRule::rootInbound, "twenty", {20});
  h.open({f});
  EXPECT_TRUE(h.pane->showsEmptyState());
  EXPECT_EQ(h.pane->emptyState()->title(), QStringLiteral("No Finding Selected"));
  EXPECT_EQ(h.pane->emptyState()->symbol(), QStringLiteral("checkmark.shield"));
  EXPECT_EQ(h.pane->emptyState()->description(), QStringLiteral("Select a finding to inspect it."));
  // A selection whose finding has gone shows the same.
  h.store->setFindingSelection(QStringLiteral("rootInbound#path:/gone"));
  EXPECT_TRUE(h.idle());
  EXPECT_TRUE(h.pane->showsEmptyState());
  h.select(f);
  EXPECT_FALSE(h.pane->showsEmptyState());
  h.store->setFindings({});
  EXPECT_TRUE(h.idle());
  EXPECT_TRUE(h.pane->showsEmptyState());
}

// A finding with one pid gets a Terminate button of its own and a Process card. With several pids
// these give way to per-instance buttons and a Binary card, as the multi-pid test below shows.
TEST(FindingPane, SinglePidFindingShowsTerminateAndAProcessCard) {
  PaneHarness h;
  Finding f = finding(FindingRule::unsignedExposed, "ten", {10});
  f.titleOverride = QStringLiteral("Override title");
  // Two rows with one label, which values() would fold into one; that is why the rows are read by
  // index further down.
  f.evidence = {{QStringLiteral("Listening on"), QStringLiteral("TCP *:80")},
                {QStringLiteral("Listening on"), QStringLiteral("UDP *:53")}};
  h.open({f});
  h.select(f);
  FindingDetailContent* c = h.content();
  ASSERT_TRUE(c);
  auto* badge = c->findChild<SeverityBadge*>();
  ASSERT_TRUE(badge);
  EXPECT_EQ(badge->text(), QStringLiteral("CRITICAL"));
  ASSERT_TRUE(c->terminateButton());
  EXPECT_TRUE(c->terminateButton()->isEnabled());
  EXPECT_TRUE(c->terminateButton()->expands());
  EXPECT_TRUE(c->revealButton()->isEnabled());
  EXPECT_EQ(c->muteButton()->toolTip(), QStringLiteral("Hide this finding until you unmute it"));
  EXPECT_EQ(h.titles(), (QStringList{"Evidence", "Timeline", "Process"}));

  // Both evidence rows of one label, in order, then the executable.
  InspectorSection* evidence = c->section(QStringLiteral("Evidence"));
  ASSERT_EQ(evidence->rows().size(), 3);
  EXPECT_EQ(qobject_cast<InspectorValue*>(qobject_cast<InspectorRow*>(evidence->rows()[0])->value())->text(),
            QStringLiteral("TCP *:80"));
  EXPECT_EQ(qobject_cast<InspectorValue*>(qobject_cast<InspectorRow*>(evidence->rows()[1])->value())->text(),
            QStringLiteral("UDP *:53"));
  auto* path = qobject_cast<PathRow*>(evidence->rows()[2]);
  ASSERT_TRUE(path);
  EXPECT_EQ(path->path(), std::optional<QString>(programPath(QStringLiteral("ten"))));

  const QHash<QString, QString> process = h.values(QStringLiteral("Process"));
  EXPECT_EQ(process.value("Process"), QStringLiteral("ten (10)"));
  EXPECT_EQ(process.value("User"), QStringLiteral("me (501)"));

  // The click leaves a request in the store that names the pid, with force off.
  c->terminateButton()->click();
  ASSERT_TRUE(h.store->pendingKill().has_value());
  EXPECT_EQ(h.store->pendingKill()->pid, 10);
  EXPECT_FALSE(h.store->pendingKill()->force);
}

// A process whose file its package installed: the card names the package and what was checked.
TEST(FindingPane, ProcessCardShowsThePackageVerdict) {
  PaneHarness h;
  SignatureInfo packaged;
  packaged.kind = SigningKind::apple;
  packaged.identifier = QStringLiteral("ten-server");
  packaged.packageVersion = QStringLiteral("2.1-3");
  packaged.hardenedRuntime = true;
  packaged.isPlatformBinary = true;
  // Keyed by the executable's path, and inserted before open() so that it is there when the
  // signature of pid 10 is read.
  h.machine->signatures.insert(programPath(QStringLiteral("ten")), packaged);
  const Finding f = finding(FindingRule::rootInbound, "ten", {10});
  h.open({f});
  // The signature may arrive later than the refresh that lists the process. Selecting before it is
  // there could show a card that is still waiting for it.
  ASSERT_TRUE(testsupport::waitUntil([&] { return h.store->byPid().value(10).signature.has_value(); }));
  h.select(f);
  const QHash<QString, QString> process = h.values(QStringLiteral("Process"));
  // The identifier and the package version joined by a space.
  EXPECT_EQ(process.value("Package"), QStringLiteral("ten-server 2.1-3"));
  EXPECT_EQ(process.value("Checksum"), QStringLiteral("Verified against the package's checksum"));
  EXPECT_EQ(process.value("Hardening"), QStringLiteral("PIE, full RELRO, NX stack"));
  EXPECT_FALSE(process.contains("Team ID"));
}

TEST(FindingPane, TerminateIsDisabledForProtectedPids) {
  // Pid 0 is not in this scan and still gets a button, disabled like those of pid 1 and of the
  // store's own process 4242. Each pid needs a fresh harness, because open() makes a new store.
  for (qint32 pid : {0, 1, 4242}) {
    PaneHarness h;
    const Finding f = finding(FindingRule::rootInbound, "p", {pid});
    h.open({f}, {process(1, "init", 0), process(4242, "me")});
    h.select(f);
    ASSERT_TRUE(h.content()->terminateButton()) << pid;
    EXPECT_FALSE(h.content()->terminateButton()->isEnabled()) << pid;
    EXPECT_DOUBLE_EQ(h.content()->terminateButton()->faceOpacity(), 0.4);
  }
}

TEST(FindingPane, MultiPidFindingListsInstancesUnderABinaryCard) {
  PaneHarness h;
  // 777 is not in the scan, so it plays the process that has ended, while 10 and 20 are running.
  const Finding f = finding(FindingRule::exposedListener, "ten", {10, 20, 777});
  h.open({f});
  h.select(f);
  FindingDetailContent* c = h.content();
  EXPECT_FALSE(c->terminateButton());
  EXPECT_EQ(h.titles(), (QStringList{"Evidence", "Instances", "Timeline", "Binary"}));
  EXPECT_EQ(c->section(QStringLiteral("Instances"))->detail(), std::optional<QString>(QStringLiteral("3 processes")));
  ASSERT_EQ(c->instanceRows().size(), 3);
  // The Binary card names one process of the three, here the first pid of the list.
  EXPECT_EQ(h.values(QStringLiteral("Binary")).value("Process"), QStringLiteral("ten (10)"));

  // The gone process: "—" for user and uptime, nothing to terminate, still opens.
  InstanceRow* gone = c->instanceRows()[2];
  EXPECT_EQ(InstanceRow::user(*h.store, 777), QStringLiteral("—"));
  EXPECT_EQ(InstanceRow::uptime(*h.store, 777), QStringLiteral("—"));
  // isHidden() asks whether the button itself was hidden, whatever the state of the widgets around
  // it.
  EXPECT_TRUE(gone->terminateButton()->isHidden());
  EXPECT_FALSE(c->instanceRows()[1]->terminateButton()->isHidden());
  EXPECT_EQ(gone->openButton()->toolTip(), QStringLiteral("Show PID 777 in Processes"));
  EXPECT_EQ(gone->terminateButton()->toolTip(), QStringLiteral("Terminate PID 777"));
  // Opening needs only the pid: the mode changes and 777 is selected although the scan has no such
  // process.
  gone->openButton()->click();
  EXPECT_EQ(h.store->mode(), AppMode::processes);
  EXPECT_EQ(h.store->selection(), std::optional<qint32>(777));
  EXPECT_EQ(h.store->findingSelection(), std::optional<QString>(f.id()));  // kept for the way back

  c->instanceRows()[1]->terminateButton()->click();
  ASSERT_TRUE(h.store->pendingKill().has_value());
  EXPECT_EQ(h.store->pendingKill()->pid, 20);
}

TEST(FindingPane, TimelineRowsByWhatIsKnown) {
  struct Case {
    FindingRule rule;
    bool firstSeen;
    qint32 pid;
    std::optional<QString> timestampLabel;
    QStringList labels;  // empty: no Timeline card
  };
  // Pid 999 is not in the default scan, so it adds no process rows, while 10 adds "Process
  // started" and "Running". With neither a first-seen time nor a running process, a rootInbound
  // finding has no row to show and the card is left out.
  const Case cases[] = {
      {FindingRule::rootInbound, false, 999, std::nullopt, {}},
      {FindingRule::rootInbound, true, 999, std::nullopt, {"First seen by Quorvane", "Reported for"}},
      {FindingRule::rootInbound, false, 10, std::nullopt, {"Process started", "Running"}},
      // Only a new launch job shows its date, with its label or the default one.
      {FindingRule::newLaunchJob, false, 999, std::nullopt, {"Unit file written"}},
      {FindingRule::newLaunchJob, true, 10, QStringLiteral("Job plist written"),
       {"First seen by Quorvane", "Reported for", "Process started", "Running", "Job plist written"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.labels.join(", ").toStdString());
    PaneHarness h;
    Finding f = finding(c.rule, "ten", {c.pid});
    // Set in every case, so where the date row is missing, the rule is the reason and not an
    // absent timestamp.
    f.timestamp = QDateTime::fromSecsSinceEpoch(1'790'000'000, Qt::UTC);
    f.timestampLabel = c.timestampLabel;
    // Opened without findings, because the first-seen time is counted back from lastRefresh(),
    // which is known only after the refresh.
    h.open({});
    // 2 * 3600 + 7 * 60 = 7620 seconds before the refresh, which reads "2h 07m" with the minutes
    // padded to two digits.
    if (c.firstSeen) f.firstSeen = h.store->lastRefresh().addSecs(-(2 * 3600 + 7 * 60));
    h.store->setFindings({f});
    h.select(f);
    InspectorSection* card = h.content()->section(QStringLiteral("Timeline"));
    if (c.labels.isEmpty()) {
      EXPECT_FALSE(card);
      continue;
    }
    ASSERT_TRUE(card);
    QStringList labels;
    for (QWidget* row : card->rows()) labels.append(qobject_cast<InspectorRow*>(row)->label());
    EXPECT_EQ(labels, c.labels);
    if (c.firstSeen) {
      EXPECT_EQ(h.values(QStringLiteral("Timeline")).value("Reported for"), QStringLiteral("2h 07m"));
    }
  }
}

TEST(FindingPane, DurationsMoveOnlyWithRefreshesAndKeepTheContent) {
  PaneHarness h;
  Finding f = finding(FindingRule::rootInbound, "ten", {10});
  h.open({});
  f.firstSeen = h.store->lastRefresh().addSecs(-30);
  h.store->setFindings({f});
  h.select(f);
  // Kept to compare addresses at the end: the same pointer means that the pane updated this widget
  // in place and did not build another.
  FindingDetailContent* before = h.content();
  EXPECT_EQ(h.values(QStringLiteral("Timeline")).value("Reported for"), QStringLiteral("30s"));
  // Durations run up to the last refresh, not to the clock, so moving the clock alone changes
  // nothing. After the refresh they cover 30 + 60 = 90 seconds, shown as "1m 30s".
  h.clock->advance(60);
  EXPECT_TRUE(h.idle());
  EXPECT_EQ(h.values(QStringLiteral("Timeline")).value("Reported for"), QStringLiteral("30s"));  // no refresh yet
  // The fake machine raises no finding, so the refresh drops the canned one until it is set again;
  // hidden meanwhile, the pane meets only the state after it.
  h.pane->hide();
  ASSERT_TRUE(h.refreshNow());
  h.store->setFindings({f});
  h.pane->show();
  EXPECT_TRUE(h.idle());
  EXPECT_EQ(h.content(), before);  // same facts: only the times moved
  EXPECT_EQ(h.values(QStringLiteral("Timeline")).value("Reported for"), QStringLiteral("1m 30s"));
}

TEST(FindingPane, GoneOwnerEmptiesTheProcessFacts) {
  PaneHarness h;
  const Finding f = finding(FindingRule::rootInbound, "ten", {10});
  h.open({f});
  h.select(f);
  EXPECT_TRUE(h.content()->revealButton()->isEnabled());
  // The new scan lacks pid 10. The refresh drops the finding as well, so it is set again below and
  // then points at a process that is gone.
  h.setScan({process(20, "twenty")});
  ASSERT_TRUE(h.refreshNow());
  h.store->setFindings({f});
  EXPECT_TRUE(h.idle());
  // Fetched again, since the pane may have built new content for the changed facts.
  FindingDetailContent* c = h.content();
  EXPECT_FALSE(c->revealButton()->isEnabled());
  EXPECT_EQ(h.values(QStringLiteral("Process")).value("User"), QStringLiteral("—"));
  // Nothing will read the signature of a process that has ended: no "…" that waits for it.
  EXPECT_EQ(h.values(QStringLiteral("Process")).value("Origin"), QStringLiteral("—"));
  EXPECT_FALSE(c->findChild<SignatureBadge*>());
  EXPECT_FALSE(c->section(QStringLiteral("Timeline")));
  // The finding's own path still shows with its buttons.
  auto* path = c->section(QStringLiteral("Evidence"))->findChild<PathRow*>();
  EXPECT_TRUE(path->revealButton());
}

TEST(FindingPane, RevealNeedsAnOwnerWithAPath) {
  PaneHarness h;
  const Finding f = finding(FindingRule::rootInbound, "twenty", {20});  // pid 20 has no path
  h.open({f});
  h.select(f);
  // The finding has a path to a file that exists, so this Reveal button depends on the owner
  // process and not on the finding's own path.
  EXPECT_FALSE(h.content()->canReveal());
  EXPECT_FALSE(h.content()->revealButton()->isEnabled());
}

// The process link draws its name as written: underscores and "&" kept, bidi controls shown and
// isolated, the pid after it.
TEST(FindingPane, TheProcessLinkDrawsItsNameExactly) {
  // One name for each hazard: an underscore at the bottom of the line, an "&" that Qt buttons read
  // as a shortcut mark, and a right-to-left override that would reorder the text after it.
  for (const QString& name : {QStringLiteral("my_child"), QStringLiteral("R&D_&x"), QStringLiteral("\u202Ehs.live_1")}) {
    PaneHarness h;
    const Finding f = finding(FindingRule::rootInbound, name, {10});
    h.open({f}, {process(10, name, 501, programPath(QStringLiteral("ten"))), process(4242, "me")});
    h.select(f);
    LinkButton* link = h.content()->processLink();
    ASSERT_TRUE(link);
    // label() stays the raw name, while the drawn text has the name isolated and the pid outside
    // the isolation.
    EXPECT_EQ(link->label(), name + QStringLiteral(" (10)"));
    EXPECT_EQ(link->displayText(), isolatedText(name) + QStringLiteral(" (10)"));
    // The help text too: a right-to-left override must not reorder the pid after it.
    EXPECT_EQ(link->toolTip(), plainToolTip(isolatedText(name) + QStringLiteral(" (10)")));
    // Qt takes "&" before a letter in a button's text as a shortcut and does not draw it. An empty
    // shortcut shows that the name was not read that way.
    EXPECT_TRUE(link->shortcut().isEmpty());
    // With less height than the hint, the underscores at the bottom of the line could be cut off.
    EXPECT_GE(link->height(), link->sizeHint().height());
  }
}

TEST(FindingPane, MuteEmptiesThePaneAndLinksOpenTheProcess) {
  PaneHarness h;
  const Finding f = finding(FindingRule::rootInbound, "ten", {10});
  h.open({f});
  h.select(f);
  // Set first, so that the change to processes below can only come from the click.
  h.store->setMode(AppMode::triage);
  h.content()->processLink()->click();
  EXPECT_EQ(h.store->mode(), AppMode::processes);
  EXPECT_EQ(h.store->selection(), std::optional<qint32>(10));

  // Muting also clears the selection, and the pane shows its placeholder as soon as the click
  // returns, with no idle() in between.
  h.content()->muteButton()->click();
  EXPECT_TRUE(h.store->mutedFindings().contains(f.id()));
  EXPECT_FALSE(h.store->findingSelection().has_value());
  EXPECT_TRUE(h.pane->showsEmptyState());
}

// A jump to a process that the shared search or a filter hides clears what hides it first, so the
// table does not drop the selection at its next refresh.
TEST(FindingPane, JumpsRevealAProcessTheSearchOrFiltersHide) {
  struct Case {
    const char* name;
    bool instance;  // the Instances card's button, else the Process link
    bool onlyListening;
  } cases[] = {{"process link", false, false}, {"instance button", true, false}, {"instance, filter", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PaneHarness h;
    const Finding f = finding(FindingRule::exposedListener, "ten", {10, 20});
    h.open({f});
    h.select(f);
    // The table has to exist and be shown, since it is what would drop the selection of a process
    // it does not list.
    ProcessTableView table(*h.store);
    table.resize(800, 400);
    table.show();
    h.store->setMode(AppMode::triage);
    // The text matches neither "ten" nor "twenty", so the search hides the process the jump goes
    // to.
    h.store->setSearchText(QStringLiteral("inbound"));
    h.store->setOnlyListening(c.onlyListening);
    if (c.instance) {
      ASSERT_EQ(h.content()->instanceRows().size(), 2);
      h.content()->instanceRows()[0]->openButton()->click();
    } else {
      ASSERT_TRUE(h.content()->processLink());
      h.content()->processLink()->click();
    }
    EXPECT_EQ(h.store->mode(), AppMode::processes);
    EXPECT_EQ(h.store->searchText(), QString());
    EXPECT_FALSE(h.store->onlyListening());
    // The selection is checked after one more refresh, as a jump that left the search or filter in
    // place would lose it only then.
    ASSERT_TRUE(h.refreshNow());
    QApplication::processEvents();
    EXPECT_EQ(h.store->selection(), std::optional<qint32>(10));
    EXPECT_TRUE(h.store->showsProcess(10));
  }
}

TEST(FindingPane, ReferenceCardGoesInItsSlot) {
  PaneHarness h;
  const Finding f = finding(FindingRule::rootInbound, "ten", {10});
  h.open({f});
  h.select(f);
  // isVisibleTo() asks whether the slot would show if the content did, so the state of the outer
  // widgets plays no part.
  EXPECT_FALSE(h.content()->referenceSlot()->isVisibleTo(h.content()));
  std::optional<qint32> ownerPid;
  // Set while a finding is already shown: the pane must call the factory for it without a new
  // selection. The owner is passed as an optional, empty when there is no such process.
  h.pane->setReferenceCardFactory([&](const Finding&, const std::optional<ProcessEntry>& owner) {
    ownerPid = owner ? std::optional<qint32>(owner->pid) : std::nullopt;
    return new QWidget;
  });
  EXPECT_TRUE(h.idle());
  EXPECT_TRUE(h.content()->referenceSlot()->isVisibleTo(h.content()));
  EXPECT_EQ(ownerPid, std::optional<qint32>(10));
}

}  // namespace
