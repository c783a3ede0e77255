// The tables keep what a refresh left alone and work out only what changed; after any change
// they show what tables built over the new machine alone show.
#include <gtest/gtest.h>

#include "support/CaseName.h"
#include "viewmodels/StoreFixture.h"
#include "views/ports/PortsTableView.h"
#include "views/processes/ProcessTableView.h"
#include "views/triage/TriageView.h"

using namespace storetest;

namespace {

// Each path is also a key under which machine() stores a signature, so a process and its signature
// have to use the same constant to match.
const QString kServer = QStringLiteral("/opt/x/bin/server");
const QString kWebPath = QStringLiteral("/usr/bin/web");

// The call to process() carries no parent, so the parent pid is set afterwards; these links form
// the tree that grouping by ancestor works on.
ProcessEntry child(qint32 pid, qint32 ppid, const QString& name, const std::optional<QString>& path = std::nullopt) {
  ProcessEntry e = process(pid, name, 501, path);
  e.ppid = ppid;
  return e;
}

// init (1) started a shell (10), which started an unsigned server listening everywhere (11) and
// its worker (13); init also started a packaged web server on loopback with one peer (12).
void machine(StoreHarness& h) {
  SignatureInfo unsignedSig;
  unsignedSig.kind = SigningKind::unsigned_;
  SignatureInfo packaged;
  packaged.kind = SigningKind::apple;
  h.machine->signatures.insert(kServer, unsignedSig);
  h.machine->signatures.insert(kWebPath, packaged);
  // No process starts at this path. The entry waits for the case that moves pid 12 here, which
  // takes it from an apple signature to an unsigned one.
  h.machine->signatures.insert(QStringLiteral("/opt/web/bin/web"), unsignedSig);
  ProcessEntry init = child(1, 0, QStringLiteral("init"));
  init.cpu = 0.5;
  // The order matters: the cases pick processes by position, so init is 0, shell 1, server 2, web
  // 3 and worker 4. Sockets are keyed by pid instead.
  h.setScan({init, child(10, 1, QStringLiteral("shell")), child(11, 10, QStringLiteral("server"), kServer),
             child(12, 1, QStringLiteral("web"), kWebPath), child(13, 11, QStringLiteral("worker"))},
            {{11, {listener(3, 9000)}}, {12, {listener(3, 80, QStringLiteral("127.0.0.1")), connection(4, 80, 50000)}}});
}

// The three tables over the store of `h`, made now, shown so they follow it.
struct Tables {
  ProcessTableView processes;
  PortsTableView ports;
  TriageView triage;
  // Members are initialised in declaration order, so made() creates the store before ports and
  // triage dereference h.store. Declaring processes after them would break that.
  Tables(StoreHarness& h, GroupMode grouping)
      : processes(made(h, grouping)), ports(*h.store), triage(*h.store) {
    for (QWidget* w : {static_cast<QWidget*>(&processes), static_cast<QWidget*>(&ports), static_cast<QWidget*>(&triage)}) {
      w->resize(900, 500);
      w->show();
    }
  }
  // Both harnesses of a test get the same settings here, so a difference between their tables
  // can't come from the store's setup. The interval is paused to leave the refreshes to
  // refreshNow().
  static ProcessListViewModel& made(StoreHarness& h, GroupMode grouping) {
    h.make();
    h.store->setInterval(RefreshInterval::paused);
    h.store->setGroupMode(grouping);
    h.store->setPortFilter(PortFilter::all);
    return *h.store;
  }
};

// The port lines without the CPU and memory figures of group representatives, which no line shows.
QList<PortsTableLine> shownLines(const QList<PortsTableLine>& lines) {
  // Works on a copy, so the caller's lines keep their figures. Without the reset, a CPU change
  // could count as a moved port line and fail the last check of the test.
  QList<PortsTableLine> out = lines;
  for (PortsTableLine& line : out) {
    if (line.group && line.group->representative) {
      line.group->representative->cpu.reset();
      line.group->representative->rss.reset();
    }
  }
  return out;
}

// Compared just before the full items, so that a missing or reordered row shows up as a plain list
// of strings.
QStringList ids(const QList<ProcessTableItem>& items) {
  QStringList out;
  for (const ProcessTableItem& item : items) out << item.id();
  return out;
}

// The group title is joined to the id so that a retitled group differs here too; a line without a
// group gives its id alone.
QStringList ids(const QList<PortsTableLine>& lines) {
  QStringList out;
  for (const PortsTableLine& line : lines) out << line.id() + (line.group ? QLatin1Char(' ') + line.group->title : QString());
  return out;
}

// The name is more than a label: runName() builds the test's name from it, and the test looks for
// "CPU" in it. The change is a function so that it can be applied to two machines.
struct ViewCase {
  const char* name;
  std::function<void(ScanResult&)> change;
};

// Indexes follow machine(): processes[3] is pid 12, processes[4] is pid 13, and sockets[12][1] is
// the connection listed after the loopback listener.
std::vector<ViewCase> viewCases() {
  return {
      {"a process's CPU rises above the others'", [](ScanResult& s) { s.processes[3].cpu = 90.0; }},
      {"a socket appears", [](ScanResult& s) { s.sockets[12].append(listener(5, 443)); }},
      {"a socket changes state", [](ScanResult& s) { s.sockets[12][1].state = QStringLiteral("CLOSE_WAIT"); }},
      {"a new process", [](ScanResult& s) {
         // Pid 14 reuses kServer, whose signature is already stored, and sits beside the server
         // (11) under the shell (10).
         s.processes.append(child(14, 10, QStringLiteral("editor"), kServer));
         s.sockets[14] = {listener(3, 9100)};
       }},
      {"a process ends", [](ScanResult& s) { s.processes.removeAt(4); }},
      {"a parent is renamed", [](ScanResult& s) { s.processes[1].name = QStringLiteral("zsh"); }},
      {"an executable moves", [](ScanResult& s) { s.processes[3].path = QStringLiteral("/opt/web/bin/web"); }},
  };
}

using ViewRun = std::tuple<ViewCase, GroupMode>;

class UnchangedRefreshViews : public testing::TestWithParam<ViewRun> {};

// Each case runs under two groupings and googletest rejects duplicate parameter names, so the
// grouped run gets a suffix.
std::string runName(const testing::TestParamInfo<ViewRun>& info) {
  const auto& [c, grouping] = info.param;
  return testsupport::caseName(testing::TestParamInfo<ViewCase>(c, info.index)) +
         (grouping == GroupMode::none ? "" : "GroupedByAncestor");
}

// One machine is refreshed, changed and refreshed again; the other is changed before its single
// refresh. Equal tables mean that what the first kept from its earlier refresh is not stale.
TEST_P(UnchangedRefreshViews, EachChangeReachesTheTablesShown) {
  const auto& [c, grouping] = GetParam();
  const std::string name = c.name;
  StoreHarness seen;
  machine(seen);
  Tables seenTables(seen, grouping);
  ASSERT_TRUE(seen.refreshNow()) << name;
  // With no findings at the start, the comparison of findings could pass without showing much.
  ASSERT_FALSE(seenTables.triage.rows().isEmpty()) << name;
  const QList<ProcessTableItem> itemsBefore = seenTables.processes.items();
  const QList<PortsTableLine> linesBefore = shownLines(seenTables.ports.lines());
  const QList<Finding> findingsBefore = seenTables.triage.rows();
  {
    // The store has already scanned this machine, so its next result is changed under the mutex.
    std::lock_guard lock(seen.machine->mutex);
    c.change(seen.machine->next);
  }
  ASSERT_TRUE(seen.refreshNow()) << name;

  StoreHarness fresh;
  machine(fresh);
  // No lock is taken here because the store over this machine is made on the next line.
  c.change(fresh.machine->next);
  Tables freshTables(fresh, grouping);
  ASSERT_TRUE(fresh.refreshNow()) << name;

  EXPECT_EQ(ids(seenTables.processes.items()), ids(freshTables.processes.items())) << name;
  EXPECT_EQ(seenTables.processes.items(), freshTables.processes.items()) << name;
  EXPECT_EQ(ids(seenTables.ports.lines()), ids(freshTables.ports.lines())) << name;
  EXPECT_EQ(shownLines(seenTables.ports.lines()), shownLines(freshTables.ports.lines())) << name;
  EXPECT_EQ(seenTables.triage.rows(), freshTables.triage.rows()) << name;
  // Every case changes what one of the tables shows; a CPU figure changes none but the
  // process table.
  const bool processesMoved = seenTables.processes.items() != itemsBefore;
  const bool portsMoved = shownLines(seenTables.ports.lines()) != linesBefore;
  const bool findingsMoved = seenTables.triage.rows() != findingsBefore;
  EXPECT_TRUE(processesMoved || portsMoved || findingsMoved) << name;
  // The case is recognised by its name, so rewording it without "CPU" would drop these two checks
  // without a failure.
  if (QByteArray(c.name).contains("CPU")) {
    EXPECT_TRUE(processesMoved) << name;
    EXPECT_FALSE(portsMoved || findingsMoved) << name;
  }
}

// Seven changes under two groupings give 14 tests.
INSTANTIATE_TEST_SUITE_P(UnchangedRefresh, UnchangedRefreshViews,
                         testing::Combine(testing::ValuesIn(viewCases()), testing::Values(GroupMode::none, GroupMode::ancestor)),
                         runName);

}  // namespace
