// A pid names whichever process holds it now: the panes, the selection, the loaded detail and
// every kill button keep the process itself (pid and start time), so a pid taken by another
// process never mixes the two.
#include <QMenu>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "services/Format.h"
#include "services/ProcessDetailLoader.h"
#include "services/ProcessScanner.h"
#include "support/NarrowedProc.h"
#include "viewmodels/StoreFixture.h"
#include "views/inspector/InspectorActionLabel.h"
#include "views/inspector/InspectorRow.h"
#include "views/inspector/InspectorValue.h"
#include "views/inspector/PathRow.h"
#include "views/inspector/ProcessInspectorView.h"
#include "views/inspector/SelectableText.h"
#include "views/kit/ContentUnavailableView.h"
#include "views/ports/PortDetailView.h"
#include "views/triage/FindingDetailView.h"
#include "views/triage/InstanceRow.h"
#include "views/triage/TriageView.h"

using namespace storetest;

namespace {

const QDateTime kFirstStart = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
const QDateTime kSecondStart = QDateTime::fromSecsSinceEpoch(1'700'000'600, Qt::UTC);

ProcessEntry holder(qint32 pid, const QString& name, const QDateTime& start) {
  ProcessEntry e = process(pid, name, 501, QStringLiteral("/usr/bin/") + name);
  e.startTime = start;
  e.cpu = 1.0;
  e.rss = 4096;
  return e;
}

PathRow* pathRow(QWidget* pane, const QString& title) {
  for (PathRow* row : pane->findChildren<PathRow*>())
    if (row->title() == title && row->isVisibleTo(pane)) return row;
  return nullptr;
}

// Both panes over one store whose details carry the process's name in the working folder.
struct Panes : StoreHarness {
  std::unique_ptr<ProcessInspectorView> inspector;
  std::unique_ptr<PortDetailView> ports;

  void open(QList<ProcessEntry> processes, QHash<qint32, QList<SocketInfo>> sockets = {}) {
    machine->detail = [](const ProcessEntry& e) {
      ProcessDetail d;
      d.pid = e.pid;
      d.workingDirectory = QStringLiteral("/srv/") + e.name;
      d.arguments = QStringList{e.name};
      return d;
    };
    setScan(std::move(processes), std::move(sockets));
    make();
    store->setInterval(RefreshInterval::paused);
    EXPECT_TRUE(refreshNow());
    inspector = std::make_unique<ProcessInspectorView>(*store);
    ports = std::make_unique<PortDetailView>(*store);
    ports->resize(420, 1400);
    ports->show();
  }
  QString inspectorFolder() const {
    const auto& detail = inspector->shownDetail();
    return detail && detail->workingDirectory ? *detail->workingDirectory : QString();
  }
  // A live detail reads the package database: on a busy machine that takes seconds.
  bool loaded() { return testsupport::waitUntil([&] { return !store->isLoadingDetail(); }, 30000) && idle(); }
};

TEST(ProcessIdentity, APidTakenByAnotherProcessIsAnotherProcess) {
  Panes t;
  t.open({holder(10, QStringLiteral("old"), kFirstStart)});
  t.store->setSelection(10);
  ASSERT_TRUE(t.loaded());
  ASSERT_TRUE(t.inspector->isShowingColumn());
  EXPECT_EQ(t.inspectorFolder(), QStringLiteral("/srv/old"));
  // Terminate asks about the process on screen, start time included.
  t.inspector->terminateButton()->click();
  ASSERT_TRUE(t.store->pendingKill());
  EXPECT_EQ(t.store->pendingKill()->startTime, kFirstStart);
  t.store->setPendingKill(std::nullopt);
  const ProcessIdentity old{10, kFirstStart};

  // The process ends and another one takes its pid.
  t.setScan({holder(10, QStringLiteral("new"), kSecondStart)});
  ASSERT_TRUE(t.refreshNow());
  EXPECT_FALSE(t.inspector->isShowingColumn());
  EXPECT_EQ(t.inspector->emptyState()->title(), QStringLiteral("Process Exited"));
  EXPECT_EQ(t.inspector->emptyState()->description(),
            QStringLiteral("PID 10 is no longer running. Another process has taken its PID."));
  EXPECT_EQ(t.store->selection(), 10);
  EXPECT_FALSE(t.store->selectedEntry());
  EXPECT_FALSE(t.store->detailOf(t.store->byPid().value(10).identity()));
  // A request about the old process never reaches the new one.
  t.store->requestKill(old, true);
  EXPECT_FALSE(t.store->pendingKill());
  // The charts start over for the newcomer.
  EXPECT_EQ(t.store->samples(10).cpu.size(), 1);

  // Selecting the pid again selects the newcomer: its own detail, its own kill request.
  t.store->setSelection(10);
  ASSERT_TRUE(t.loaded());
  ASSERT_TRUE(t.inspector->isShowingColumn());
  EXPECT_EQ(t.inspector->nameText(), QStringLiteral("new"));
  EXPECT_EQ(t.inspectorFolder(), QStringLiteral("/srv/new"));
  EXPECT_EQ(t.inspector->shownProcess(), (ProcessIdentity{10, kSecondStart}));
  t.inspector->forceQuitButton()->click();
  ASSERT_TRUE(t.store->pendingKill());
  EXPECT_EQ(t.store->pendingKill()->startTime, kSecondStart);
}

TEST(ProcessIdentity, APortOfANewcomerLoadsItsDetailInsteadOfWaitingForever) {
  // A finding instance whose process has ended is opened: the selection names pid 77 with no
  // process behind it. Then a new process takes pid 77 and opens a port.
  Panes t;
  t.open({holder(10, QStringLiteral("other"), kFirstStart)});
  InstanceRow gone(*t.store, ProcessIdentity{77, {}});
  gone.openButton()->click();
  EXPECT_EQ(t.store->selection(), 77);
  EXPECT_EQ(t.inspector->emptyState()->title(), QStringLiteral("Process Exited"));

  t.setScan({holder(10, QStringLiteral("other"), kFirstStart), holder(77, QStringLiteral("newcomer"), kSecondStart)},
            {{77, {listener(3, 8080, QStringLiteral("127.0.0.1"))}}});
  ASSERT_TRUE(t.refreshNow());
  t.store->setPortSelection(QStringLiteral("77/TCP/127.0.0.1:8080/*:*"));
  ASSERT_TRUE(testsupport::waitUntil([&] {
    PathRow* folder = pathRow(t.ports.get(), QStringLiteral("Working Directory"));
    return folder && folder->path() == QStringLiteral("/srv/newcomer");
  }));
  EXPECT_TRUE(t.inspector->isShowingColumn());
  EXPECT_EQ(t.inspectorFolder(), QStringLiteral("/srv/newcomer"));
  t.ports->killButton()->click();
  ASSERT_TRUE(t.store->pendingKill());
  EXPECT_EQ(t.store->pendingKill()->startTime, kSecondStart);
}

TEST(ProcessIdentity, TheInspectorAndTheFindingPaneWriteStartTimesAlike) {
  Panes t;
  t.open({holder(10, QStringLiteral("old"), kFirstStart)});
  t.store->setSelection(10);
  ASSERT_TRUE(t.loaded());
  QString started;
  for (const auto& [label, text] : t.inspector->overviewRows())
    if (label == QStringLiteral("Started")) started = text;
  EXPECT_EQ(started, Format::dateTime(kFirstStart));
  EXPECT_EQ(started, PortDetailView::startedText(kFirstStart));
  EXPECT_TRUE(started.contains(QStringLiteral(":13:20"))) << started.toStdString();  // seconds shown
}

Finding findingOf(QList<qint32> pids) {
  Finding f;
  f.rule = FindingRule::unsignedExposed;
  f.key = QStringLiteral("path:/opt/tool");
  f.processName = QStringLiteral("tool");
  f.path = QStringLiteral("/opt/tool");
  f.pids = std::move(pids);
  return f;
}

TEST(ProcessIdentity, AFindingWithoutPidsNamesNoProcess) {
  // Pid 0 is listed: a finding without pids must not borrow it.
  StoreHarness h;
  ProcessEntry kernel = holder(0, QStringLiteral("kernel"), kFirstStart);
  h.setScan({kernel, holder(10, QStringLiteral("ten"), kFirstStart)});
  h.make();
  h.store->setInterval(RefreshInterval::paused);
  ASSERT_TRUE(h.refreshNow());
  const Finding pidless = findingOf({});
  h.store->setFindings({pidless});
  FindingDetailView pane(*h.store);
  pane.resize(420, 900);
  pane.show();
  h.store->setFindingSelection(pidless.id());
  EXPECT_TRUE(h.idle());
  FindingDetailContent* content = pane.content();
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(content->processLink(), nullptr);
  EXPECT_FALSE(content->revealButton()->isEnabled());
  EXPECT_FALSE(content->shownFacts().owner);
  EXPECT_EQ(content->section(QStringLiteral("Timeline")), nullptr);
  EXPECT_FALSE(h.store->findingOwner(pidless));
  bool shown = false;
  for (InspectorRow* row : content->findChildren<InspectorRow*>())
    if (row->label() == QStringLiteral("Process"))
      if (auto* value = qobject_cast<InspectorValue*>(row->value())) shown = value->text() == QStringLiteral("tool");
  EXPECT_TRUE(shown);

  // The row menu offers no process actions either, only muting.
  TriageView triage(*h.store);
  std::unique_ptr<QMenu> menu(triage.contextMenu(pidless));
  QStringList items;
  for (QAction* action : menu->actions())
    if (!action->isSeparator()) items << action->text();
  EXPECT_EQ(items, QStringList{QStringLiteral("Mute Finding")});
}

// ---------------------------------------------------------------------------------------------
// A real pid reuse: a process ends and a new one is forked into its pid.

// The child only makes async-signal-safe calls: it moves to `folder`, listens on a loopback
// port when asked, says it is ready and waits to be killed.
void beChild(const char* folder, bool listen, int ready) {
  if (::chdir(folder) != 0) ::_exit(1);
  if (listen) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(s, 1) != 0)
      ::_exit(1);
  }
  const char byte = 1;
  if (::write(ready, &byte, 1) != 1) ::_exit(1);
  for (;;) ::pause();
}

struct Child {
  pid_t pid = -1;
  ~Child() { stop(); }
  void stop() {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
  }
};

// Forks a child into `wanted` (or anywhere when it is 0); false when the pid could not be had.
bool spawn(Child& child, const QByteArray& folder, bool listen, pid_t wanted = 0) {
  for (int attempt = 0; attempt < (wanted ? 40 : 1); ++attempt) {
    if (wanted) {
      // Only root may steer the next pid; another process may fork in between, so retry.
      const int fd = ::open("/proc/sys/kernel/ns_last_pid", O_WRONLY | O_CLOEXEC);
      if (fd < 0) return false;
      const QByteArray text = QByteArray::number(wanted - 1);
      const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size();
      ::close(fd);
      if (!written) return false;
    }
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return false;
    const pid_t pid = ::fork();
    if (pid == 0) beChild(folder.constData(), listen, ready[1]);
    ::close(ready[1]);
    char byte = 0;
    const bool ok = pid > 0 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    if (pid > 0 && (!ok || (wanted && pid != wanted))) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      continue;
    }
    child.pid = pid;
    return ok;
  }
  return false;
}

TEST(ProcessIdentity, ARealPidReuseShowsTheExitedStateThenTheNewcomer) {
  QTemporaryDir firstFolder;
  QTemporaryDir secondFolder;
  Child first;
  ASSERT_TRUE(spawn(first, firstFolder.path().toUtf8(), false));
  const qint32 pid = first.pid;

  Panes t;
  // The real scanner and detail loader, narrowed to the child so the test stays small and a busy
  // machine does not slow its scans.
  auto narrowed = std::make_shared<testsupport::NarrowedProc>();
  ASSERT_TRUE(narrowed->ok());
  narrowed->follow({pid});
  auto history = std::make_shared<PSSampler::History>();
  ProcessListServices services = t.services();
  services.scan = [pid, narrowed, history] {
    ProcessScanner::Result result = ProcessScanner::scan(narrowed->root(), *history);
    ScanResult out;
    for (const ProcessEntry& e : result.processes)
      if (e.pid == pid) out.processes.append(e);
    out.sockets.insert(pid, result.sockets.value(pid));
    return out;
  };
  services.loadDetail = [](const ProcessEntry& e, const std::optional<QString>& parent) {
    return ProcessDetailLoader::load(e, parent);
  };
  t.store = std::make_unique<ProcessListViewModel>(services);
  t.store->setInterval(RefreshInterval::paused);
  ASSERT_TRUE(t.refreshNow());
  t.inspector = std::make_unique<ProcessInspectorView>(*t.store);
  t.ports = std::make_unique<PortDetailView>(*t.store);
  t.ports->resize(420, 1400);
  t.ports->show();

  t.store->setSelection(pid);
  ASSERT_TRUE(t.loaded());
  ASSERT_TRUE(t.inspector->isShowingColumn());
  EXPECT_EQ(t.inspectorFolder(), firstFolder.path());
  const ProcessIdentity firstProcess = *t.store->selectedProcess();

  first.stop();
  ::usleep(30'000);  // start times count in clock ticks: the newcomer starts ticks later
  Child second;
  if (!spawn(second, secondFolder.path().toUtf8(), true, pid))
    GTEST_SKIP() << "the pid could not be taken again here (needs root and a writable ns_last_pid)";

  ASSERT_TRUE(t.refreshNow());
  ASSERT_EQ(t.store->byPid().size(), 1);
  EXPECT_NE(t.store->byPid().value(pid).startTime, firstProcess.startTime);
  // The pane names what happened to the process it showed, with nothing of the newcomer.
  EXPECT_FALSE(t.inspector->isShowingColumn());
  EXPECT_EQ(t.inspector->emptyState()->title(), QStringLiteral("Process Exited"));
  t.store->requestKill(firstProcess, false);
  EXPECT_FALSE(t.store->pendingKill());

  // The newcomer's port selects the newcomer: its detail loads, in both panes.
  QString portId;
  for (const PortEntry& port : t.store->ports())
    if (port.pid == pid && port.isListening) portId = port.id();
  ASSERT_FALSE(portId.isEmpty());
  t.store->setPortSelection(portId);
  ASSERT_TRUE(testsupport::waitUntil([&] {
    PathRow* folder = pathRow(t.ports.get(), QStringLiteral("Working Directory"));
    return folder && folder->path() == secondFolder.path();
  }, 30000));
  EXPECT_TRUE(t.inspector->isShowingColumn());
  EXPECT_EQ(t.inspectorFolder(), secondFolder.path());
  t.ports->killButton()->click();
  ASSERT_TRUE(t.store->pendingKill());
  EXPECT_EQ(t.store->pendingKill()->startTime, t.store->byPid().value(pid).startTime);
}

}  // namespace
