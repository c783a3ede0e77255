#pragma once

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThreadPool>
#include <atomic>
#include <memory>
#include <mutex>

#include "platform/UserDefaults.h"
#include "support/TestSupport.h"
#include "viewmodels/BackgroundPools.h"
#include "viewmodels/ProcessListViewModel.h"

namespace storetest {

// A clock both the wall-clock and the steady readings of the store come from.
struct FakeClock {
  QDateTime wall = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
  qint64 steady = 1'000'000;
  void advance(qint64 seconds) {
    wall = wall.addSecs(seconds);
    steady += seconds * 1000;
  }
};

struct FakeNotifier : Notifier {
  QStringList posted;
  std::optional<QString> reason;  // none: notifications can be shown
  std::atomic<int> authorizationRequests{0};
  void postNewFinding(const Finding& finding) override { posted.append(finding.id()); }
  std::optional<QString> unavailableReason() override {
    ++authorizationRequests;
    return reason;
  }
};

// Everything the store reads, canned; counters show what it asked for.
struct FakeMachine {
  std::mutex mutex;
  ScanResult next;
  std::atomic<int> scans{0};
  std::atomic<int> signatureReads{0};
  std::atomic<int> definitionScans{0};
  std::atomic<int> liveReads{0};
  std::atomic<int> scanDelayMs{0};
  std::atomic<int> memoryReleases{0};
  QHash<QString, SignatureInfo> signatures;
  QList<LaunchItem> definitions;
  QList<std::tuple<qint32, int>> signals_;
  int signalError = 0;
  QList<QString> actions;  // "route:action:label"
  PrivilegedResult actionResult = PrivilegedResult::succeeded();
  std::atomic<int> actionDelayMs{0};
  ElevationResult elevation = ElevationResult::cancelled();
  int terminated = 0;
  bool active = false;
  QHash<qint32, LaunchJobInfo> jobs;  // by pid
  QHash<QString, QDateTime> definitionDates;  // by definition file
  std::atomic<bool> scanHeld{false};        // scans wait while set, however busy the machine
  std::atomic<bool> signaturesHeld{false};  // so do signature reads
  LaunchItemScanner::LiveState live;
  std::function<ProcessDetail(const ProcessEntry&)> detail = [](const ProcessEntry& e) {
    ProcessDetail d;
    d.pid = e.pid;
    return d;
  };
  std::atomic<int> detailDelayMs{0};
  std::atomic<bool> detailHeld{false};  // loads wait while set, however busy the machine
  FindingHistory savedHistory;
  int saves = 0;
  MemorySnapshot memory;
  CPUSnapshot cpu{.sharesMeasured = true};
  DiskSnapshot disk{.ratesMeasured = true};
};

inline ProcessEntry process(qint32 pid, const QString& name, quint32 uid = 501,
                            std::optional<QString> path = std::nullopt) {
  ProcessEntry e;
  e.pid = pid;
  e.ppid = 1;
  e.uid = uid;
  e.user = uid == 0 ? QStringLiteral("root") : QStringLiteral("me");
  e.name = name;
  e.path = path;
  e.startTime = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
  e.isAccessible = true;
  return e;
}

inline SocketInfo listener(qint32 fd, quint16 port, const QString& address = QStringLiteral("*"),
                           const QString& proto = QStringLiteral("TCP")) {
  return SocketInfo{fd, proto, address, port, QStringLiteral("*"), 0, QStringLiteral("LISTEN"), true};
}

inline SocketInfo connection(qint32 fd, quint16 port, quint16 remotePort) {
  return SocketInfo{fd,         QStringLiteral("TCP"), QStringLiteral("10.0.0.1"), port, QStringLiteral("10.0.0.2"),
                    remotePort, QStringLiteral("ESTABLISHED"), false};
}

// A store over a fake machine, in a settings folder of its own.
struct StoreHarness {
  QTemporaryDir dir;
  std::unique_ptr<UserDefaults> defaults;
  std::shared_ptr<FakeMachine> machine = std::make_shared<FakeMachine>();
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<FakeNotifier> notifier = std::make_shared<FakeNotifier>();
  FindingHistory initialHistory;
  quint32 uid = 501;
  qint32 pid = 4242;
  std::unique_ptr<ProcessListViewModel> store;

  StoreHarness() { defaults = std::make_unique<UserDefaults>(QStringLiteral("test"), dir.path()); }

  ProcessListServices services() {
    ProcessListServices s;
    auto m = machine;
    auto c = clock;
    s.scan = [m] {
      if (int d = m->scanDelayMs.load()) QThread::msleep(d);
      while (m->scanHeld.load()) QThread::msleep(1);
      ++m->scans;
      std::lock_guard lock(m->mutex);
      return m->next;
    };
    s.readSignature = [m](const QString& path) {
      while (m->signaturesHeld.load()) QThread::msleep(1);
      ++m->signatureReads;
      std::lock_guard lock(m->mutex);
      return m->signatures.value(path, SignatureInfo::unknown());
    };
    s.loadDetail = [m](const ProcessEntry& e, const std::optional<QString>&) {
      if (int d = m->detailDelayMs.load()) QThread::msleep(d);
      while (m->detailHeld.load()) QThread::msleep(1);
      return m->detail(e);
    };
    s.launchDefinitions = [m] {
      ++m->definitionScans;
      std::lock_guard lock(m->mutex);
      return m->definitions;
    };
    s.launchLiveState = [m](const QList<LaunchItem>&) {
      ++m->liveReads;
      std::lock_guard lock(m->mutex);
      return m->live;
    };
    auto record = [m](const QString& route, LaunchItemAction action, const LaunchItem& item) {
      if (int d = m->actionDelayMs.load()) QThread::msleep(d);
      std::lock_guard lock(m->mutex);
      m->actions.append(route + QLatin1Char(':') + toRaw(action) + QLatin1Char(':') + item.label);
      return m->actionResult;
    };
    s.runUnprivileged = [record](LaunchItemAction a, const LaunchItem& i) { return record(QStringLiteral("user"), a, i); };
    s.runPrivileged = [record](LaunchItemAction a, const LaunchItem& i) { return record(QStringLiteral("admin"), a, i); };
    s.removeUnprivileged = [record](const LaunchItem& i) {
      return record(QStringLiteral("user"), LaunchItemAction::remove, i);
    };
    s.removePrivileged = [record](const LaunchItem& i) {
      return record(QStringLiteral("admin"), LaunchItemAction::remove, i);
    };
    s.relaunchAsRoot = [m] { return m->elevation; };
    s.terminateApplication = [m] { ++m->terminated; };
    s.releaseFreedMemory = [m] { ++m->memoryReleases; };
    s.sampleMemory = [m] { return m->memory; };
    s.sampleCPU = [m](qint64) { return m->cpu; };
    s.sampleDisk = [m] { return m->disk; };
    // Asked on the refresh's background task.
    s.jobForProcess = [m](const ProcessEntry& e) -> std::optional<LaunchJobInfo> {
      std::lock_guard lock(m->mutex);
      if (m->jobs.contains(e.pid)) return m->jobs.value(e.pid);
      return std::nullopt;
    };
    s.modificationDate = [m](const QString& path) -> std::optional<QDateTime> {
      std::lock_guard lock(m->mutex);
      if (m->definitionDates.contains(path)) return m->definitionDates.value(path);
      return std::nullopt;
    };
    s.sendSignal = [m](qint32 pid, int signal, const QDateTime&) {
      m->signals_.append({pid, signal});
      return m->signalError;
    };
    s.isApplicationActive = [m] { return m->active; };
    s.now = [c] { return c->wall; };
    s.steadyMs = [c] { return c->steady; };
    s.notifier = notifier;
    auto history = initialHistory;
    s.loadHistory = [history] { return history; };
    s.saveHistory = [m](const FindingHistory& h) {
      m->savedHistory = h;
      ++m->saves;
    };
    s.defaults = defaults.get();
    s.uid = uid;
    s.pid = pid;
    // The refresh an action schedules comes as a posted event, which idle() waits for.
    s.actionDelayMs = 0;
    return s;
  }

  ProcessListViewModel& make() {
    store = std::make_unique<ProcessListViewModel>(services());
    return *store;
  }

  void setScan(QList<ProcessEntry> processes, QHash<qint32, QList<SocketInfo>> sockets = {}) {
    std::lock_guard lock(machine->mutex);
    machine->next = ScanResult{std::move(processes), std::move(sockets), {}, 0, {}, {}};
  }

  // One refresh, waited for, with its signature batch and all it started after.
  bool refreshNow() {
    bool finished = false;
    store->refresh([&finished] { finished = true; });
    // The batch lands on its own and rebuilds the findings, so a test that sets findings after
    // this would lose them to a late batch on a busy machine.
    return testsupport::waitUntil([&] { return finished; }) && idle();
  }

  // Every listed process with a path has its signature.
  bool signaturesRead() const {
    for (const ProcessEntry& e : store->processes())
      if (e.path && !e.signature) return false;
    return true;
  }

  // Waits until nothing the store started runs any more and what it handed back to this thread
  // (results, the refresh an action schedules, the views' queued updates) has landed.
  bool idle() {
    const auto quiet = [this] {
      return QThreadPool::globalInstance()->activeThreadCount() == 0 && utilityPool()->activeThreadCount() == 0 &&
             (!store || (!store->isRefreshing() && !store->isLoadingDetail() && !store->isRunningLaunchAction() &&
                         signaturesRead()));
    };
    // Landing a result may start more work; two quiet turns in a row end it.
    for (int quietTurns = 0; quietTurns < 2;) {
      if (!testsupport::waitUntil(quiet)) return false;
      QCoreApplication::sendPostedEvents();
      QCoreApplication::processEvents();
      quietTurns = quiet() ? quietTurns + 1 : 0;
    }
    return true;
  }
};

}  // namespace storetest
