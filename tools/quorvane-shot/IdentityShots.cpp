// The detail panes when the process they show ends, and when another process takes its pid.
#include <QTemporaryDir>
#include <atomic>
#include <memory>

#include "ShotMachine.h"
#include "ShotRegistry.h"
#include "ShotStore.h"
#include "platform/UserDefaults.h"
#include "viewmodels/ProcessListViewModel.h"
#include "views/inspector/ProcessInspectorView.h"
#include "views/ports/PortDetailView.h"
#include "views/triage/FindingDetailView.h"

namespace {

// One settings store for all scenes here, kept in a temporary folder. The folder is declared first
// because function statics are destroyed in reverse order, so it is removed only after the
// settings object is gone.
UserDefaults& privateDefaults() {
  static QTemporaryDir dir;
  static UserDefaults defaults(QStringLiteral("identity-shot"), dir.path());
  return defaults;
}

// A fixed moment instead of the real clock, so ages and start times come out the same on every
// run.
const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
constexpr qint32 kPid = 5120;
// Names the listener that scan() reports for kPid. The pid, protocol, address and port are spelled
// out again here, so a change to either place needs the same change in the other.
const QString kPort = QStringLiteral("5120/TCP/0.0.0.0:8080/*:*");

// The phase is kept as an int in an atomic in scene() and cast back for each scan.
enum class Phase { before, exited, reused };
enum class Pane { inspector, ports, finding };

// The age is in seconds before kNow. It matters for kPid: the old server is 3600 seconds old and
// the newcomer 60, so the start time tells them apart although the pid is the same.
ProcessEntry entry(qint32 pid, qint32 ppid, const QString& name, const QString& path, qint64 age) {
  ProcessEntry e;
  e.pid = pid;
  e.ppid = ppid;
  e.uid = 1000;
  e.user = QStringLiteral("me");
  e.name = name;
  e.path = path;
  e.startTime = kNow.addSecs(-age);
  e.cpu = 2.5;
  e.rss = 48ull << 20;
  e.isAccessible = true;
  return e;
}

// The machine as one refresh sees it. systemd and bash are there in every phase; in the exited
// phase kPid has neither a process nor a socket entry.
ScanResult scan(Phase phase, int tick) {
  ScanResult result;
  result.processes = {entry(1, 0, QStringLiteral("systemd"), QStringLiteral("/usr/lib/systemd/systemd"), 864000),
                      entry(3211, 1, QStringLiteral("bash"), QStringLiteral("/usr/bin/bash"), 4100)};
  const SocketInfo listener{3, QStringLiteral("TCP"), QStringLiteral("0.0.0.0"), 8080, QStringLiteral("*"), 0,
                            QStringLiteral("LISTEN"), true};
  if (phase == Phase::before) {
    ProcessEntry old = entry(kPid, 3211, QStringLiteral("old-server"), QStringLiteral("/usr/local/bin/old-server"), 3600);
    // The load climbs from 20 to 50 in steps of 5 and starts over every seven scans: tick 9 gives
    // 9 % 7 = 2, hence 30. The newcomer keeps the constant 2.5 from entry().
    old.cpu = 20 + tick % 7 * 5;
    result.processes.append(old);
    result.sockets[kPid] = {listener};
  } else if (phase == Phase::reused) {
    // A new process in the old pid, started a minute ago, listening on the same address.
    result.processes.append(
        entry(kPid, 1, QStringLiteral("backup-agent"), QStringLiteral("/opt/backup/bin/backup-agent"), 60));
    result.sockets[kPid] = {listener};
  }
  return result;
}

// Invents a detail for whichever entry is asked about. The path is dereferenced, so it must be
// set, as entry() sees to.
ProcessDetail detail(const ProcessEntry& e) {
  ProcessDetail d;
  d.pid = e.pid;
  d.arguments = QStringList{*e.path, QStringLiteral("--listen=0.0.0.0:8080")};
  d.environment = QStringList{QStringLiteral("HOME=/home/me"), QStringLiteral("LANG=C.UTF-8")};
  // The working directory differs between the two owners of the pid, so a pane that still shows
  // the former one's detail can be recognised: /srv/old against /var/backup.
  d.workingDirectory = e.name == QLatin1String("old-server") ? QStringLiteral("/srv/old") : QStringLiteral("/var/backup");
  d.threadCount = 4;
  d.cpuTime = 3.27;
  d.sockets = QList<SocketInfo>{{3, QStringLiteral("TCP"), QStringLiteral("0.0.0.0"), 8080, QStringLiteral("*"), 0,
                                 QStringLiteral("LISTEN"), true}};
  d.openFiles = QStringList{QStringLiteral("/dev/null")};
  d.openFileCount = 6;
  d.signature = ShotMachine::unpackaged();
  d.launchOrigin = LaunchOrigin::parent(QStringLiteral("bash"), 3211);
  return d;
}

// The key is built from the path, so the old server and the newcomer give findings with different
// keys even though both carry kPid.
Finding finding(const QString& name, const QString& path) {
  Finding f;
  f.rule = FindingRule::unsignedExposed;
  f.key = QStringLiteral("path:") + path;
  f.processName = name;
  f.path = path;
  f.pids = {kPid};
  f.subtitle = name + QStringLiteral(" · *:8080 · PID 5120");
  f.evidence = {{QStringLiteral("Package"), QStringLiteral("Not from a package")},
                {QStringLiteral("Listening on"), QStringLiteral("TCP *:8080")},
                {QStringLiteral("User"), QStringLiteral("me")}};
  f.firstSeen = kNow.addSecs(-600);
  return f;
}

// The pane shows the first process, then the machine moves on to `phase`.
QWidget* scene(Pane pane, Phase phase, bool reselect = false) {
  // Both counters are shared with the lambdas below, which live on in the store after this
  // function returns. They are atomic so that a scan may run on another thread while the phase is
  // changed here.
  auto state = std::make_shared<std::atomic<int>>(int(Phase::before));
  auto tick = std::make_shared<std::atomic<int>>(0);
  ProcessListServices s = ProcessListServices::inert(&privateDefaults());
  // fetch_add() returns the value before the step, so the first scan runs with tick 0.
  s.scan = [state, tick] { return scan(Phase(state->load()), tick->fetch_add(1)); };
  s.loadDetail = [](const ProcessEntry& e, const std::optional<QString>&) { return detail(e); };
  // Only /usr/bin/ and /usr/lib/ count as packaged. /usr/local/bin/old-server and
  // /opt/backup/bin/backup-agent match neither prefix and come out as unpackaged.
  s.readSignature = [](const QString& path) {
    return path.startsWith(QLatin1String("/usr/bin/")) || path.startsWith(QLatin1String("/usr/lib/"))
               ? ShotMachine::packageVerdict(path)
               : ShotMachine::unpackaged();
  };
  // The clock moves two seconds per scan and stands still between scans: after 20 scans it reads
  // kNow plus 40 seconds.
  s.now = [tick] { return kNow.addSecs(tick->load() * 2); };
  s.uid = 1000;
  // A pid that none of the scanned processes has, so the program does not find itself among them.
  s.pid = 99999;
  auto* store = new ProcessListViewModel(std::move(s));
  // With the timer paused, the scans come from the calls below, and the moment of the phase change
  // is under control.
  store->setInterval(RefreshInterval::paused);
  // Gives the store a past with the old server in it before anything is selected.
  ShotStore::refreshTimes(*store, 20);

  QWidget* view = nullptr;
  if (pane == Pane::inspector) {
    store->setSelection(kPid);
    view = new ProcessInspectorView(*store);
  } else if (pane == Pane::ports) {
    store->setMode(AppMode::ports);
    store->setPortSelection(kPort);
    auto* ports = new PortDetailView(*store);
    ports->show();  // it makes the owner the selection while shown
    view = ports;
  } else {
    store->setFindings({finding(QStringLiteral("old-server"), QStringLiteral("/usr/local/bin/old-server"))});
    store->setFindingSelection(store->findings().first().id());
    view = new FindingDetailView(*store);
  }
  // The pane exists by now and sees one more refresh with the first process still alive. Without
  // this step it could meet the changed machine before it had shown the old one.
  ShotStore::refreshTimes(*store, 1);

  // From here on scans report the new phase, so it has to be set before the next refresh.
  state->store(int(phase));
  ShotStore::refreshTimes(*store, 2);
  // The same pid is chosen once more, but now it belongs to the newcomer. This is all that
  // separates the newcomer shot from the reused one.
  if (reselect) store->setSelection(kPid);
  ShotStore::refreshTimes(*store, 1);
  if (pane == Pane::finding) {
    // The last refresh rebuilt the findings: from the newcomer, or, once the process has ended, a
    // finding of two instances of which it was one.
    Finding rebuilt = phase == Phase::reused
                          ? finding(QStringLiteral("backup-agent"), QStringLiteral("/opt/backup/bin/backup-agent"))
                          : finding(QStringLiteral("old-server"), QStringLiteral("/usr/local/bin/old-server"));
    // 3211 is bash in scan(), which still runs, so one pid of the finding is dead and the other
    // alive.
    if (phase == Phase::exited) rebuilt.pids = {kPid, 3211};
    store->setFindings({rebuilt});
    // Selected anew because the rebuilt finding may have another identity: after a reuse its key
    // holds the path of backup-agent.
    store->setFindingSelection(rebuilt.id());
  }
  // Whoever deletes the view now frees the store too.
  store->setParent(view);
  return view;
}

// Nothing is built at this point; each closure sets up a new store and machine when its shot is
// taken.
[[maybe_unused]] const bool registered = [] {
  ShotRegistry::add({QStringLiteral("identity-inspector-exited"),
                     QStringLiteral("the process inspector after its process ended (size 420x750)"),
                     [] { return scene(Pane::inspector, Phase::exited); }});
  ShotRegistry::add({QStringLiteral("identity-inspector-reused"),
                     QStringLiteral("the process inspector after another process took its pid (size 420x750)"),
                     [] { return scene(Pane::inspector, Phase::reused); }});
  ShotRegistry::add({QStringLiteral("identity-inspector-newcomer"),
                     QStringLiteral("the process inspector on the pid's new process, selected again (420x1800)"),
                     [] { return scene(Pane::inspector, Phase::reused, true); }});
  ShotRegistry::add({QStringLiteral("identity-ports-exited"),
                     QStringLiteral("the port pane after the port's process ended (size 420x750)"),
                     [] { return scene(Pane::ports, Phase::exited); }});
  ShotRegistry::add({QStringLiteral("identity-ports-reused"),
                     QStringLiteral("the port pane after another process took the pid and the port (420x1800)"),
                     [] { return scene(Pane::ports, Phase::reused); }});
  ShotRegistry::add({QStringLiteral("identity-finding-exited"),
                     QStringLiteral("the finding pane after the finding's process ended (size 420x1200)"),
                     [] { return scene(Pane::finding, Phase::exited); }});
  ShotRegistry::add({QStringLiteral("identity-finding-reused"),
                     QStringLiteral("the finding pane after another process took the pid (size 420x1200)"),
                     [] { return scene(Pane::finding, Phase::reused); }});
  return true;
}();

}  // namespace
