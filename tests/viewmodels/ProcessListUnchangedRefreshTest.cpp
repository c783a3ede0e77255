// A refresh that brings what the last one brought keeps the port rows and the findings as they
// are; every input that can change them still does, as a store that sees only the new machine
// finds.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "services/TriageRules.h"
#include "support/CaseName.h"
#include "support/TestSupport.h"
#include "viewmodels/StoreFixture.h"

using namespace storetest;

namespace {

const QString kServer = QStringLiteral("/opt/x/bin/server");
const QString kWeb = QStringLiteral("/usr/bin/web");
const QString kAgent = QStringLiteral("/opt/agent/bin/agent");
const QString kAgentUnit = QStringLiteral("/etc/systemd/system/agent.service");

SignatureInfo signature(SigningKind kind, std::optional<QString> error = std::nullopt) {
  SignatureInfo s;
  s.kind = kind;
  s.error = std::move(error);
  return s;
}

// An unsigned server on loopback (pid 10), a packaged web server on every interface with one
// peer (11), a Developer ID agent that a unit written three days ago started (12), a process
// without a path (13) and one whose executable could not be verified (14, at `checked`).
void quietMachine(StoreHarness& h, const QString& checked) {
  h.machine->signatures.insert(kServer, signature(SigningKind::unsigned_));
  h.machine->signatures.insert(kWeb, signature(SigningKind::apple));
  h.machine->signatures.insert(kAgent, signature(SigningKind::developerID));
  h.machine->signatures.insert(checked, signature(SigningKind::unknown, QStringLiteral("Checksum mismatch")));
  h.machine->jobs.insert(12, LaunchJobInfo{QStringLiteral("agent.service"), kAgentUnit, std::nullopt});
  h.machine->definitionDates.insert(kAgentUnit, h.clock->wall.addDays(-3));
  ProcessEntry server = process(10, QStringLiteral("server"), 501, kServer);
  server.cpu = 1.5;
  ProcessEntry web = process(11, QStringLiteral("web"), 0, kWeb);
  web.cpu = 0.0;
  h.setScan({server, web, process(12, QStringLiteral("agent"), 501, kAgent), process(13, QStringLiteral("idle")),
             process(14, QStringLiteral("checked"), 501, checked)},
            {{10, {listener(3, 9000, QStringLiteral("127.0.0.1"))}}, {11, {listener(3, 80), connection(4, 80, 50000)}}});
}

// What the store shows; first-seen dates depend on when a store first saw a finding.
struct Shown {
  QList<ProcessEntry> processes;
  QHash<qint32, ProcessEntry> byPid;
  QList<PortEntry> ports;
  QList<Finding> findings;
  int launchJobCount = 0;
  int inaccessibleCount = 0;

  static Shown of(const ProcessListViewModel& store) {
    Shown shown{store.processes(), store.byPid(), store.ports(), store.findings(), store.launchJobCount(),
                store.inaccessibleCount()};
    for (Finding& f : shown.findings) f.firstSeen.reset();
    return shown;
  }
};

QStringList ids(const QList<Finding>& findings) {
  QStringList out;
  for (const Finding& f : findings) out << f.id() + QLatin1Char(' ') + f.title() + QLatin1Char(' ') + f.subtitle;
  return out;
}

QStringList ids(const QList<PortEntry>& ports) {
  QStringList out;
  for (const PortEntry& p : ports) out << p.id() + QLatin1Char(' ') + p.processName + QLatin1Char(' ') + p.state;
  return out;
}

// A file of its own for the executable that could not be verified, where the volatile-location
// rule does not look; other suites (and other checkouts) use the same folder at once.
struct CheckedBinary {
  QTemporaryDir dir{testsupport::folderOutsideTemporaryLocations() + QStringLiteral("/unchanged-XXXXXX")};
  QString path = dir.filePath(QStringLiteral("checked-binary"));
};

void setModified(const QString& path, const QDateTime& when) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
}

struct ChangeCase {
  const char* name;
  std::function<void(StoreHarness&, const QString& checked)> change;
};

std::vector<ChangeCase> changeCases() {
  const auto scan = [](StoreHarness& h) -> ScanResult& { return h.machine->next; };
  return {
      {"only CPU figures", [scan](StoreHarness& h, const QString&) {
         for (ProcessEntry& e : scan(h).processes) e.cpu = e.cpu.value_or(0) + 7.5;
       }},
      {"a process's CPU and memory figures alone", [scan](StoreHarness& h, const QString&) {
         scan(h).processes[1].cpu = 250.0;
         scan(h).processes[1].rss = 8'000'000'000;
       }},
      {"a socket appears", [scan](StoreHarness& h, const QString&) { scan(h).sockets[10].append(listener(4, 9100)); }},
      {"a socket changes state", [scan](StoreHarness& h, const QString&) {
         scan(h).sockets[11][1].state = QStringLiteral("CLOSE_WAIT");
       }},
      {"a listener leaves loopback", [scan](StoreHarness& h, const QString&) {
         scan(h).sockets[10][0].localAddress = QStringLiteral("*");
       }},
      {"a socket closes", [scan](StoreHarness& h, const QString&) { scan(h).sockets[11].removeLast(); }},
      {"a new process", [scan](StoreHarness& h, const QString&) {
         scan(h).processes.append(process(15, QStringLiteral("newcomer"), 501, QStringLiteral("/tmp/newcomer")));
         scan(h).sockets[15] = {listener(3, 7000)};
         h.machine->signatures.insert(QStringLiteral("/tmp/newcomer"), signature(SigningKind::unsigned_));
       }},
      {"a process ends", [scan](StoreHarness& h, const QString&) {
         scan(h).processes.removeAt(0);
         scan(h).sockets.remove(10);
       }},
      {"another process takes a pid", [scan](StoreHarness& h, const QString&) {
         ProcessEntry& e = scan(h).processes[1];
         e.name = QStringLiteral("other");
         e.startTime = e.startTime.addSecs(600);
       }},
      {"a process is renamed, its sockets the same", [scan](StoreHarness& h, const QString&) {
         scan(h).processes[1].name = QStringLiteral("web2");
       }},
      {"a process changes user", [scan](StoreHarness& h, const QString&) {
         scan(h).processes[0].uid = 0;
         scan(h).processes[0].user = QStringLiteral("root");
       }},
      {"a process becomes unreadable", [scan](StoreHarness& h, const QString&) {
         scan(h).processes[3].isAccessible = false;
       }},
      {"an executable is replaced while it runs", [scan](StoreHarness& h, const QString&) {
         std::lock_guard lock(h.machine->mutex);
         h.machine->next.replacedExecutables = {11};
       }},
      {"a day passes for a new unit", [](StoreHarness& h, const QString&) { h.clock->advance(86'400); }},
      {"a new unit leaves the two weeks", [](StoreHarness& h, const QString&) { h.clock->advance(12 * 86'400); }},
      {"a unit starts a process, seen once the job cache is a minute old", [scan](StoreHarness& h, const QString&) {
         std::lock_guard lock(h.machine->mutex);
         h.machine->jobs.insert(13, LaunchJobInfo{QStringLiteral("idle.service"), kAgentUnit, std::nullopt});
         h.clock->advance(61);
       }},
      {"an unverified executable is written after its process started", [](StoreHarness&, const QString& path) {
         setModified(path, QDateTime::fromSecsSinceEpoch(1'750'000'000, Qt::UTC));
       }},
  };
}

class StoreUnchangedRefresh : public testing::TestWithParam<ChangeCase> {};

TEST_P(StoreUnchangedRefresh, TheChangeReachesTheStoreAsAFreshStoreSeesIt) {
  const ChangeCase& c = GetParam();
  SKIP_WITHOUT_FOLDER_OUTSIDE_TEMPORARY_LOCATIONS();
  const CheckedBinary binary;
  ASSERT_TRUE(binary.dir.isValid());
  const QString& checked = binary.path;
  const QDateTime beforeStart = QDateTime::fromSecsSinceEpoch(1'600'000'000, Qt::UTC);
  setModified(checked, beforeStart);
  StoreHarness seen;
  quietMachine(seen, checked);
  seen.make();
  seen.store->setInterval(RefreshInterval::paused);
  ASSERT_TRUE(seen.refreshNow()) << c.name;
  const Shown before = Shown::of(*seen.store);
  c.change(seen, checked);
  ASSERT_TRUE(seen.refreshNow()) << c.name;

  setModified(checked, beforeStart);
  StoreHarness fresh;
  quietMachine(fresh, checked);
  c.change(fresh, checked);
  fresh.make();
  fresh.store->setInterval(RefreshInterval::paused);
  ASSERT_TRUE(fresh.refreshNow()) << c.name;

  const Shown after = Shown::of(*seen.store);
  const Shown expected = Shown::of(*fresh.store);
  EXPECT_EQ(after.processes, expected.processes) << c.name;
  EXPECT_EQ(after.byPid, expected.byPid) << c.name;
  EXPECT_EQ(ids(after.ports), ids(expected.ports)) << c.name;
  EXPECT_EQ(after.ports, expected.ports) << c.name;
  EXPECT_EQ(ids(after.findings), ids(expected.findings)) << c.name;
  EXPECT_EQ(after.findings, expected.findings) << c.name;
  EXPECT_EQ(after.launchJobCount, expected.launchJobCount) << c.name;
  EXPECT_EQ(after.inaccessibleCount, expected.inaccessibleCount) << c.name;
  // The machine is one where the rules find something, and each change but the first two
  // changes what is shown.
  EXPECT_FALSE(before.findings.isEmpty()) << c.name;
  const bool loadOnly = QByteArray(c.name).contains("CPU");
  EXPECT_EQ(loadOnly, ids(before.findings) == ids(after.findings) && before.ports == after.ports &&
                          before.byPid.keys() == after.byPid.keys() && before.launchJobCount == after.launchJobCount &&
                          before.inaccessibleCount == after.inaccessibleCount &&
                          TriageRules::readSame(before.processes, after.processes))
      << c.name;
}

INSTANTIATE_TEST_SUITE_P(EveryChangeOfWhatTheRulesAndRowsRead, StoreUnchangedRefresh, testing::ValuesIn(changeCases()),
                         testsupport::caseName<ChangeCase>);

}  // namespace

// With nothing but CPU figures changed, the port rows are the last ones (no rebuild, no
// portsChanged) and the findings are not announced again; the figures themselves reach the list.
TEST(StoreUnchangedRefreshTest, ACpuOnlyRefreshKeepsRowsAndFindingsAndMovesTheFigures) {
  SKIP_WITHOUT_FOLDER_OUTSIDE_TEMPORARY_LOCATIONS();
  const CheckedBinary binary;
  ASSERT_TRUE(binary.dir.isValid());
  const QString& checked = binary.path;
  setModified(checked, QDateTime::fromSecsSinceEpoch(1'600'000'000, Qt::UTC));
  StoreHarness h;
  quietMachine(h, checked);
  h.make();
  h.store->setInterval(RefreshInterval::paused);
  ASSERT_TRUE(h.refreshNow());
  const QList<PortEntry> ports = h.store->ports();
  int portsChanged = 0;
  int findingsChanged = 0;
  int processesChanged = 0;
  QObject::connect(h.store.get(), &ProcessListViewModel::portsChanged, [&] { ++portsChanged; });
  QObject::connect(h.store.get(), &ProcessListViewModel::findingsChanged, [&] { ++findingsChanged; });
  QObject::connect(h.store.get(), &ProcessListViewModel::processesChanged, [&] { ++processesChanged; });
  const quint64 shape = h.store->byPidShapeGeneration();

  h.machine->next.processes[1].cpu = 42.0;
  ASSERT_TRUE(h.refreshNow());
  EXPECT_EQ(portsChanged, 0);
  EXPECT_EQ(findingsChanged, 0);
  EXPECT_EQ(processesChanged, 1);
  EXPECT_EQ(h.store->ports().constData(), ports.constData());  // the same rows, not equal ones
  EXPECT_EQ(h.store->byPid().value(11).cpu, 42.0);
  EXPECT_EQ(h.store->visibleProcesses().first().pid, 11);  // sorted by CPU
  EXPECT_EQ(h.store->byPidShapeGeneration(), shape);

  h.machine->next.processes[1].name = QStringLiteral("web2");
  ASSERT_TRUE(h.refreshNow());
  EXPECT_NE(h.store->byPidShapeGeneration(), shape);
  EXPECT_EQ(portsChanged, 1);  // the rows carry the process's name
}

// A batch of signatures that lands while a scan runs is not undone by that scan: the scan's
// signatures were set from the cache as it was when the scan started.
TEST(StoreUnchangedRefreshTest, SignaturesReadWhileAScanRunsStaySet) {
  StoreHarness h;
  h.machine->signatures.insert(kServer, signature(SigningKind::unsigned_));
  h.setScan({process(10, QStringLiteral("server"), 501, kServer)}, {{10, {listener(3, 9000)}}});
  h.make();
  h.store->setInterval(RefreshInterval::paused);
  h.machine->signaturesHeld = true;
  bool first = false;
  h.store->refresh([&] { first = true; });
  ASSERT_TRUE(testsupport::waitUntil([&] { return first; }));
  EXPECT_FALSE(h.store->byPid().value(10).signature.has_value());  // read, not yet known

  h.machine->scanHeld = true;
  bool second = false;
  h.store->refresh([&] { second = true; });
  h.machine->signaturesHeld = false;
  ASSERT_TRUE(testsupport::waitUntil([&] { return h.store->byPid().value(10).signature.has_value(); }));
  ASSERT_FALSE(second);
  h.machine->scanHeld = false;
  ASSERT_TRUE(testsupport::waitUntil([&] { return second; }));
  ASSERT_TRUE(h.store->byPid().value(10).signature.has_value());
  EXPECT_EQ(h.store->byPid().value(10).signature->kind, SigningKind::unsigned_);
  bool exposed = false;
  for (const Finding& f : h.store->findings()) exposed = exposed || f.rule == FindingRule::unsignedExposed;
  EXPECT_TRUE(exposed);
}
