/*
 * These tests drive a ProcessListViewModel through a StoreHarness that fakes the settings, the
 * clock and the machine, and then check what the store shows, writes and requests. Settings go in
 * before the store is created, because creation reads them; scan results can be swapped between
 * refreshes. A refresh takes a scan and derives ports, histories, signatures and findings from it.
 * Signature verdicts may land later than the scan itself, so tests wait for them with waitUntil
 * before judging findings. Atomic counters on the fake machine show how often scanning, signature
 * reading or memory release really happened.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "platform/CodeSignatureReader.h"
#include "viewmodels/StoreFixture.h"

using namespace storetest;

namespace {

// Creation writes these eight settings back even when nobody has changed them. RefreshInterval is
// absent although the store runs with an interval of two, so a missing key has to keep meaning
// two. The keys are sorted because the comparison is by position.
TEST(StoreSettingsTest, FreshDomainEndsCreationWithExactlyTheWrittenBackKeys) {
  StoreHarness h;
  h.make();
  QStringList keys = h.defaults->keys();
  keys.sort();
  EXPECT_EQ(keys, (QStringList{"GroupMode", "LaunchShowAppleItems", "MenuBarLabelStyle", "NotifyMediumFindings",
                               "NotifyOnlyInBackground", "PortFilter", "ShowMenuBarExtra", "StatsTab"}));
  EXPECT_EQ(h.defaults->object("GroupMode").toString(), QStringLiteral("None"));
  EXPECT_EQ(h.defaults->object("StatsTab").toString(), QStringLiteral("Memory"));
  EXPECT_EQ(h.defaults->object("PortFilter").toString(), QStringLiteral("Listening"));
  EXPECT_EQ(h.defaults->object("MenuBarLabelStyle").toString(), QStringLiteral("cpu"));
  EXPECT_TRUE(h.defaults->object("ShowMenuBarExtra").toBool());
  EXPECT_TRUE(h.defaults->object("NotifyOnlyInBackground").toBool());
  EXPECT_EQ(h.store->interval(), RefreshInterval::two);
  EXPECT_EQ(h.machine->scans.load(), 0);  // nothing samples before start()
}

// Each case stores one raw value under one key and checks how the new store interprets it. Text
// must match exactly, including case: "Disk" selects the disk tab, while "disk" is not recognised
// and gives memory.
TEST(StoreSettingsTest, StoredValuesAreReadByTheirExactForms) {
  struct Case {
    const char* key;
    QVariant stored;
    std::function<bool(const ProcessListViewModel&)> check;
  };
  // In the severity list 0 is critical and 2 is low, and the unknown 7 is dropped without spoiling
  // the rest. An empty list is a valid, empty filter, but a list holding the text "0" gives
  // critical and medium instead. Of the three muted entries only the path-keyed one survives. An
  // interval of 3 is not offered and "5" is text rather than a number, so both give two.
  const QList<Case> cases{
      {"StatsTab", QStringLiteral("Disk"), [](auto& s) { return s.statsTab() == StatsTab::disk; }},
      {"StatsTab", QStringLiteral("disk"), [](auto& s) { return s.statsTab() == StatsTab::memory; }},
      {"GroupMode", QStringLiteral("By app"), [](auto& s) { return s.groupMode() == GroupMode::none; }},
      {"GroupMode", QStringLiteral("By Ancestor"), [](auto& s) { return s.groupMode() == GroupMode::ancestor; }},
      {"PortFilter", QStringLiteral("Localhost only"), [](auto& s) { return s.portFilter() == PortFilter::localhost; }},
      {"MenuBarLabelStyle", QStringLiteral("memory"),
       [](auto& s) { return s.menuBarLabelStyle() == MenuBarLabelStyle::memory; }},
      {"MenuBarLabelStyle", QStringLiteral("Memory"),
       [](auto& s) { return s.menuBarLabelStyle() == MenuBarLabelStyle::cpu; }},
      {"TriageSeverityFilter", QVariantList{0, 7, 2},
       [](auto& s) { return s.severityFilter() == QSet<Severity>{Severity::critical, Severity::low}; }},
      {"TriageSeverityFilter", QVariantList{}, [](auto& s) { return s.severityFilter().isEmpty(); }},
      {"TriageSeverityFilter", QVariantList{QStringLiteral("0")},
       [](auto& s) { return s.severityFilter() == QSet<Severity>{Severity::critical, Severity::medium}; }},
      {"TriageMutedFindings",
       QVariantList{QStringLiteral("unsignedExposed#path:/x"), QStringLiteral("word"),
                    QStringLiteral("rootInbound#pid:5")},
       [](auto& s) { return s.mutedFindings() == QSet<QString>{QStringLiteral("unsignedExposed#path:/x")}; }},
      {"RefreshInterval", 3, [](auto& s) { return s.interval() == RefreshInterval::two; }},
      {"RefreshInterval", QStringLiteral("5"), [](auto& s) { return s.interval() == RefreshInterval::two; }},
  };
  // Every case gets its own harness, so no value leaks into the next, and the value is stored
  // before make() because that is when it is read.
  for (const Case& c : cases) {
    StoreHarness h;
    h.defaults->setObject(c.stored, QString::fromLatin1(c.key));
    h.make();
    EXPECT_TRUE(c.check(*h.store)) << c.key << " " << c.stored.toString().toStdString();
  }
}

// A stored interval that is valid and differs from the default is enough to begin sampling,
// without a call to start(). Creation also replaces the stored resume value of 0 with 5, so a
// later pause can come back to the interval in use.
TEST(StoreSettingsTest, StoredIntervalOfFiveStartsTheLoopAtCreation) {
  StoreHarness h;
  h.defaults->setObject(5, QStringLiteral("RefreshInterval"));
  h.defaults->setObject(0, QStringLiteral("RefreshIntervalResume"));
  h.make();
  EXPECT_EQ(h.store->interval(), RefreshInterval::five);
  EXPECT_TRUE(testsupport::waitUntil([&] { return h.machine->scans.load() == 1; }));
  EXPECT_EQ(h.defaults->object("RefreshIntervalResume").toDouble(), 5.0);
}

TEST(StoreSettingsTest, WriteRules) {
  StoreHarness h;
  h.make();
  auto& s = *h.store;
  QSignalSpy tab(&s, &ProcessListViewModel::statsTabChanged);
  // The key is removed first so that the write becomes visible: setting the tab to the value it
  // already has must put the key back.
  h.defaults->removeObject("StatsTab");
  s.setStatsTab(StatsTab::memory);
  EXPECT_EQ(tab.count(), 0);
  EXPECT_TRUE(h.defaults->contains("StatsTab"));  // written again, no notification

  // The interval follows a different rule from the tab: setting the current value neither notifies
  // nor writes, so the key stays absent on a fresh domain.
  QSignalSpy interval(&s, &ProcessListViewModel::intervalChanged);
  s.setInterval(RefreshInterval::two);
  EXPECT_EQ(interval.count(), 0);
  EXPECT_FALSE(h.defaults->contains("RefreshInterval"));

  // Pausing stores 0 as the interval, but setInterval itself leaves the resume key alone here.
  s.setInterval(RefreshInterval::paused);
  EXPECT_EQ(h.defaults->object("RefreshInterval").toDouble(), 0.0);
  EXPECT_FALSE(h.defaults->contains("RefreshIntervalResume"));

  QSignalSpy kill(&s, &ProcessListViewModel::pendingKillChanged);
  s.setPendingKill(std::nullopt);
  s.setPendingKill(std::nullopt);
  EXPECT_EQ(kill.count(), 2);  // always notifies
}

// The scan takes 100 ms, so the second call arrives while the first is still running. Its callback
// runs before refresh() returns, which is why finished is already 1, and the first callback brings
// it to 2 after the single scan. A caller therefore can't take its callback as proof of a new
// scan.
TEST(StoreLoopTest, OverlappingRefreshIsSkipped) {
  StoreHarness h;
  h.setScan({process(10, "a")});
  h.make();
  h.machine->scanDelayMs = 100;
  int finished = 0;
  h.store->refresh([&] { ++finished; });
  h.store->refresh([&] { ++finished; });
  EXPECT_EQ(finished, 1);  // the second returned at once
  EXPECT_TRUE(testsupport::waitUntil([&] { return finished == 2; }));
  EXPECT_EQ(h.machine->scans.load(), 1);
}

// The stored interval 0 means paused, and the resume value 1 is what togglePause() goes back to.
TEST(StoreLoopTest, PausedStartRefreshesOnceAndResumeRestoresTheInterval) {
  StoreHarness h;
  h.defaults->setObject(0, QStringLiteral("RefreshInterval"));
  h.defaults->setObject(1, QStringLiteral("RefreshIntervalResume"));
  h.setScan({process(10, "a")});
  h.make();
  h.store->start();
  // The second start() must have no effect; the check after idle() below would see 2 scans if it
  // caused another.
  h.store->start();
  EXPECT_TRUE(testsupport::waitUntil([&] { return h.machine->scans.load() == 1; }));
  EXPECT_TRUE(h.idle());
  EXPECT_EQ(h.machine->scans.load(), 1);
  EXPECT_FALSE(h.store->isLive());

  h.store->togglePause();
  EXPECT_EQ(h.store->interval(), RefreshInterval::one);
  EXPECT_TRUE(testsupport::waitUntil([&] { return h.machine->scans.load() >= 2; }));
  h.store->togglePause();
  // The count is taken after pausing, so a loop that kept running would push it beyond the one
  // extra scan allowed.
  const int scans = h.machine->scans.load();
  EXPECT_TRUE(h.idle());
  EXPECT_LE(h.machine->scans.load(), scans + 1);  // at most the refresh in flight finishes
}

TEST(StorePipelineTest, PortsSortByIdTextAndSkipUnknownPids) {
  StoreHarness h;
  // Pid 77 owns a socket but is not in the process list, so three listeners give only two rows.
  h.setScan({process(9, "nine"), process(10, "ten")},
            {{9, {listener(3, 80)}}, {10, {listener(4, 80)}}, {77, {listener(5, 22)}}});
  h.make();
  ASSERT_TRUE(h.refreshNow());
  ASSERT_EQ(h.store->ports().size(), 2);
  EXPECT_EQ(h.store->ports()[0].pid, 10);  // "10/…" < "9/…"
  EXPECT_EQ(h.store->ports()[1].pid, 9);
}

TEST(StorePipelineTest, MachineHistoriesScaleAndStayBounded) {
  StoreHarness h;
  h.setScan({process(10, "a")});
  // User 70 and system 60 add up to 130 percent, which the history caps at 1.0.
  h.machine->cpu.user = 70;
  h.machine->cpu.system = 60;
  // 5242880 bytes per second shows as 0.5, so a quiet disk is measured against 10485760 rather
  // than against its own peak.
  h.machine->disk.bytesReadPerSecond = 5242880;
  h.make();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(h.refreshNow());
  EXPECT_EQ(h.store->cpuHistory().last(), 1.0);
  EXPECT_EQ(h.store->memoryHistory().last(), 0.0);  // physical 0
  EXPECT_EQ(h.store->diskHistory(), (QList<double>{0.5, 0.5, 0.5}));
  // A rate above that floor becomes the new full scale and the earlier samples are rescaled with
  // it: 5242880 / 41943040 = 0.125, while the new sample is 1.0.
  h.machine->disk.bytesReadPerSecond = 41943040;
  ASSERT_TRUE(h.refreshNow());
  EXPECT_EQ(h.store->diskHistory(), (QList<double>{0.125, 0.125, 0.125, 1.0}));
  // Four samples plus 120 more make 124, so the oldest four have to go to keep 120.
  for (int i = 0; i < 120; ++i) ASSERT_TRUE(h.refreshNow());
  EXPECT_EQ(h.store->cpuHistory().size(), 120);
  EXPECT_EQ(h.store->diskHistory().size(), 120);
}

// Once a burst of processes is over (the list has stayed under half a peak of a thousand or
// more for ten refreshes), the refresh after it hands the freed memory back, once, and at most
// once a minute; smaller swings, and bursts that keep coming, never do.
TEST(StorePipelineTest, MemoryIsHandedBackOnceAfterABurstOfProcesses) {
  // A run is a number of refreshes with the same process count. In the first case the peak is 1200
  // and 500 is under its half, 600; ten such refreshes release nothing and the eleventh does. With
  // 700 processes the list is never under half, and a peak of 900 is too small to count.
  struct Run {
    int processes;
    int refreshes;
    int releasesAfter;  // counted once the run's refreshes are done
    int secondsApart = 1;  // between its refreshes
  };
  struct Case {
    const char* what;
    // In the last case the first release comes on the eleventh refresh at 600 processes. From
    // there the clock moves 1 + 30 + 22 + 6 = 59 seconds without another release, and the final
    // second makes the full minute. The case before it spends that minute in one step of 60
    // seconds, so its second release needs only the eleven quiet refreshes.
    QList<Run> runs;
  } cases[] = {
      {"a burst ends", {{1200, 2, 0}, {500, 10, 0}, {500, 1, 1}, {500, 5, 1}}},
      {"a small machine shrinks", {{900, 1, 0}, {300, 14, 0}}},
      {"a large machine shrinks by less than half", {{1200, 1, 0}, {700, 14, 0}}},
      {"bursts keep coming", {{2000, 1, 0}, {500, 6, 0}, {1800, 1, 0}, {500, 6, 0}, {1500, 1, 0}, {500, 9, 0}}},
      {"the peak starts again after a release", {{2000, 1, 0}, {900, 11, 1}, {400, 14, 1}}},
      {"a second burst a minute later", {{1500, 1, 0}, {600, 11, 1}, {3000, 1, 1, 60}, {1000, 11, 2}}},
      {"a second burst within the minute waits for it",
       {{1500, 1, 0}, {600, 11, 1}, {3000, 1, 1}, {1000, 30, 1}, {1000, 11, 1, 2}, {1000, 1, 1, 6}, {1000, 1, 2}}},
  };
  for (const Case& c : cases) {
    StoreHarness h;
    h.make();
    // With the store paused, the refreshes counted are those the runs ask for.
    h.store->setInterval(RefreshInterval::paused);
    for (const Run& run : c.runs) {
      QList<ProcessEntry> processes;
      for (int pid = 1; pid <= run.processes; ++pid) processes.append(process(pid, QStringLiteral("p")));
      h.setScan(processes);
      for (int i = 0; i < run.refreshes; ++i) {
        // The clock moves before each refresh, including the first of a run, so a run's seconds
        // also separate it from the run before.
        h.clock->advance(run.secondsApart);
        ASSERT_TRUE(h.refreshNow()) << c.what;
      }
      // The expected number is the total since the store was made, not the releases of this run
      // alone.
      EXPECT_EQ(h.machine->memoryReleases.load(), run.releasesAfter) << c.what << ", after " << run.processes;
    }
  }
}

// CPU percentages are stored as fractions, 50 becoming 0.5, while memory is kept in its own unit.
// Each refresh adds one sample per process, zeros included, and a pid missing from the next scan
// loses its history, so a reused pid does not inherit it.
TEST(StorePipelineTest, ProcessHistoriesFillAndPrune) {
  StoreHarness h;
  ProcessEntry a = process(10, "a");
  a.cpu = 50;
  a.rss = 100;
  h.setScan({a, process(11, "b")});
  h.make();
  ASSERT_TRUE(h.refreshNow());
  ASSERT_TRUE(h.refreshNow());
  EXPECT_EQ(h.store->samples(10).cpu, (QList<double>{0.5, 0.5}));
  EXPECT_EQ(h.store->samples(11).rss, (QList<double>{0, 0}));
  h.setScan({a});
  ASSERT_TRUE(h.refreshNow());
  EXPECT_TRUE(h.store->samples(11).cpu.isEmpty());
}

TEST(StorePipelineTest, SignaturesAreReadOncePerPathAndMergedIntoFindings) {
  StoreHarness h;
  const QString path = QStringLiteral("/opt/tool/bin/server");
  SignatureInfo unsignedSig;
  unsignedSig.kind = SigningKind::unsigned_;
  h.machine->signatures.insert(path, unsignedSig);
  // Pids 10 and 11 share one executable, so one read has to serve both; pid 12 has no path and
  // nothing to read.
  h.setScan({process(10, "server", 501, path), process(11, "server", 501, path), process(12, "nopath")},
            {{10, {listener(3, 8080)}}});
  h.make();
  ASSERT_TRUE(h.refreshNow());
  EXPECT_TRUE(testsupport::waitUntil([&] { return h.store->byPid().value(10).signature.has_value(); }));
  EXPECT_EQ(h.machine->signatureReads.load(), 1);
  EXPECT_EQ(h.store->byPid().value(11).signature->kind, SigningKind::unsigned_);
  // A process whose executable cannot be read (pid 1 to anyone but root) has nothing to wait for:
  // its signature is unknown at once, never "…" for good.
  ASSERT_TRUE(h.store->byPid().value(12).signature.has_value());
  EXPECT_EQ(h.store->byPid().value(12).signature->kind, SigningKind::unknown);
  EXPECT_FALSE(h.store->byPid().value(12).signature->error.has_value());
  // The rebuild after the batch sees the unsigned listener on all interfaces.
  bool found = false;
  for (const Finding& f : h.store->findings()) found = found || f.rule == FindingRule::unsignedExposed;
  EXPECT_TRUE(found);
  // The second refresh finds the verdict already known for this path, so the read count stays at
  // 1.
  ASSERT_TRUE(h.refreshNow());
  EXPECT_EQ(h.machine->signatureReads.load(), 1);
}

// A process whose running image was replaced keeps that verdict, while another process of the
// same path shows the file's own signature.
TEST(StorePipelineTest, AReplacedRunningImageReachesTheSignatureStep) {
  StoreHarness h;
  const QString path = QStringLiteral("/usr/sbin/daemon");
  SignatureInfo packaged;
  packaged.kind = SigningKind::apple;
  packaged.isPlatformBinary = true;
  h.machine->signatures.insert(path, packaged);
  // Both processes have the same path and differ only in that pid 20 is listed as replaced, so a
  // verdict kept by path alone would give them the same answer.
  h.setScan({process(20, "daemon", 0, path), process(21, "daemon", 0, path)});
  {
    std::lock_guard lock(h.machine->mutex);
    h.machine->next.replacedExecutables = {20};
  }
  h.make();
  ASSERT_TRUE(h.refreshNow());
  EXPECT_TRUE(testsupport::waitUntil([&] { return h.store->byPid().value(21).signature.has_value(); }));
  EXPECT_EQ(h.store->byPid().value(20).signature, CodeSignatureReader::replacedImage());
  EXPECT_EQ(h.store->byPid().value(21).signature, packaged);
  // Pids are appended without removing duplicates, so the exact match also proves that just one of
  // the two rules flags pid 20, and only once.
  QList<qint32> flagged;
  for (const Finding& f : h.store->findings())
    if (f.rule == FindingRule::signatureUnverified || f.rule == FindingRule::binaryReplacedWhileRunning)
      flagged += f.pids;
  EXPECT_EQ(flagged, QList<qint32>{20});
}

// Processes of one path that run different images (the host's file, a container's own) each get
// their image's verdict; each image is read once, and a pid that runs another image is read again.
TEST(StorePipelineTest, SignaturesAreKeptByTheRunningImageNotByPath) {
  StoreHarness h;
  const QString path = QStringLiteral("/usr/bin/sleep");
  // Only the inode and the mount namespace vary between images; the other fields stay equal, so
  // these two are what tells the images apart.
  const auto image = [](quint64 inode, quint64 mountNamespace) {
    return ImageIdentity{64769, inode, 64769, 2, mountNamespace, 5};
  };
  const auto running = [&](qint32 pid, const ImageIdentity& identity) {
    ProcessEntry e = process(pid, "sleep", 501, path);
    e.image = identity;
    return e;
  };
  SignatureInfo packaged;
  packaged.kind = SigningKind::apple;
  packaged.isPlatformBinary = true;
  SignatureInfo foreign;
  foreign.error = QStringLiteral("The file differs from the one its package coreutils installed.");
  // The counter is shared because the callback is copied into the services and then into the
  // store, and all copies must count together.
  auto reads = std::make_shared<std::atomic<int>>(0);
  ProcessListServices services = h.services();
  // The callback returns the verdict and also reports through its second argument which image it
  // read. Here the inode decides: 100 is the packaged file and any other is foreign.
  services.readProcessSignature = [reads, packaged, foreign](const ProcessEntry& e, std::optional<ImageIdentity>* read) {
    ++*reads;
    *read = e.image;
    return e.image->inode == 100 ? packaged : foreign;
  };
  // The store is built directly instead of with make(), so that it receives the services with the
  // replaced callback.
  h.store = std::make_unique<ProcessListViewModel>(services);
  // Pids 30 and 32 run the same image and pid 31 another, so three processes of one path need two
  // reads.
  h.setScan({running(30, image(100, 1)), running(31, image(200, 7)), running(32, image(100, 1))});
  ASSERT_TRUE(h.refreshNow());
  EXPECT_TRUE(testsupport::waitUntil([&] { return h.store->byPid().value(31).signature.has_value(); }));
  EXPECT_EQ(reads->load(), 2);
  EXPECT_EQ(h.machine->signatureReads.load(), 0);  // never by path
  EXPECT_EQ(h.store->byPid().value(30).signature, packaged);
  EXPECT_EQ(h.store->byPid().value(32).signature, packaged);
  EXPECT_EQ(h.store->byPid().value(31).signature, foreign);
  // The error text in the foreign verdict is what raises the finding, and it must not spread to
  // the other pids of the path.
  QList<qint32> flagged;
  for (const Finding& f : h.store->findings())
    if (f.rule == FindingRule::signatureUnverified) flagged += f.pids;
  EXPECT_EQ(flagged, QList<qint32>{31});

  ASSERT_TRUE(h.refreshNow());
  EXPECT_EQ(reads->load(), 2);
  // The pid now runs the host's image: its verdict follows without a read; another new image is read.
  h.setScan({running(30, image(100, 1)), running(31, image(100, 1)), running(33, image(300, 9))});
  ASSERT_TRUE(h.refreshNow());
  EXPECT_TRUE(testsupport::waitUntil([&] { return h.store->byPid().value(33).signature.has_value(); }));
  // Image (100, 1) is already known, so only (300, 9) adds a read: 2 + 1 = 3.
  EXPECT_EQ(reads->load(), 3);
  EXPECT_EQ(h.store->byPid().value(31).signature, packaged);
}

// A process whose maps wait for its second scan is judged then, by the code it maps, and not before.
TEST(StorePipelineTest, AProcessWhoseCodeIsNotReadYetWaits) {
  StoreHarness h;
  auto reads = std::make_shared<std::atomic<int>>(0);
  ProcessListServices services = h.services();
  services.readProcessSignature = [reads](const ProcessEntry& e, std::optional<ImageIdentity>* read) {
    ++*reads;
    *read = e.image;
    // The verdict depends on the code field, so a read made too early would leave an apple verdict
    // behind, and the unsigned one expected at the end would not appear.
    ImageIdentity judged = *e.image;
    SignatureInfo info;
    info.kind = judged.code == 0 ? SigningKind::apple : SigningKind::unsigned_;
    return info;
  };
  h.store = std::make_unique<ProcessListViewModel>(services);
  ProcessEntry e = process(40, "listen", 501, QStringLiteral("/usr/bin/sleep"));
  // The last field, the code, is 0 here, which marks the maps as not read yet.
  e.image = ImageIdentity{64769, 100, 64769, 2, 1, 0};
  h.setScan({e});
  // Two refreshes show that the wait doesn't run out by itself: as long as the code is 0 there is
  // no read and no verdict, not even an unknown one.
  for (int i = 0; i < 2; ++i) {
    // Not idle: its verdict stays awaited.
    bool finished = false;
    h.store->refresh([&finished] { finished = true; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return finished; }));
  }
  EXPECT_EQ(reads->load(), 0);
  EXPECT_FALSE(h.store->byPid().value(40).signature.has_value());
  EXPECT_EQ(h.machine->signatureReads.load(), 0);  // never by path meanwhile
  // A nonzero code ends the wait. The scan holds its own copy of the entry, so it has to be set
  // again for the change to reach the store.
  e.image->code = 9;
  h.setScan({e});
  ASSERT_TRUE(h.refreshNow());
  EXPECT_TRUE(testsupport::waitUntil([&] { return h.store->byPid().value(40).signature.has_value(); }));
  EXPECT_EQ(h.store->byPid().value(40).signature->kind, SigningKind::unsigned_);
  // One read in total: the earlier refreshes neither used nor queued one.
  EXPECT_EQ(reads->load(), 1);
}

}  // namespace
