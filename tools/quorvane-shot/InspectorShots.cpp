// The process inspector over a canned machine: a readable process with a full detail, and
// another user's process that cannot be read.
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <cmath>
#include <memory>

#include "ShotMachine.h"
#include "ShotRegistry.h"
#include "platform/UserDefaults.h"
#include "viewmodels/ProcessListViewModel.h"
#include "views/inspector/ProcessInspectorView.h"

namespace {

// Temporary settings under a name of their own. The order of the two statics matters: the folder
// has to outlive the settings object that uses it.
UserDefaults& privateDefaults() {
  static QTemporaryDir dir;
  static UserDefaults defaults(QStringLiteral("inspector-shot"), dir.path());
  return defaults;
}

const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

// An empty path leaves the optional unset, which is not the same as a path that is an empty
// string. The CPU and memory values are mere starting points, as the scan in inspector()
// overwrites them for every process.
ProcessEntry process(qint32 pid, qint32 ppid, const QString& name, const QString& path, quint32 uid,
                     const QString& user, qint64 ageSeconds, bool accessible = true) {
  ProcessEntry e;
  e.pid = pid;
  e.ppid = ppid;
  e.uid = uid;
  e.user = user;
  e.name = name;
  if (!path.isEmpty()) e.path = path;
  e.startTime = kNow.addSecs(-ageSeconds);
  e.cpu = 0.4;
  e.rss = 24ull << 20;
  e.isAccessible = accessible;
  return e;
}

// The python server hangs at the end of a whole chain of parents: 3090 under bash 3211, under the
// terminal 3200, under gnome-shell 1390, under systemd 1. postgres is the one entry marked as not
// accessible, which decides the detail it gets.
QList<ProcessEntry> machine() {
  return {
      process(1, 0, QStringLiteral("systemd"), QStringLiteral("/usr/lib/systemd/systemd"), 0, QStringLiteral("root"),
              864000),
      process(811, 1, QStringLiteral("postgres"), QStringLiteral("/usr/lib/postgresql/15/bin/postgres"), 114,
              QStringLiteral("postgres"), 863000, false),
      process(1390, 1, QStringLiteral("gnome-shell"), QStringLiteral("/usr/bin/gnome-shell"), 1000,
              QStringLiteral("me"), 7100),
      process(3200, 1390, QStringLiteral("gnome-terminal-server"), QStringLiteral("/usr/libexec/gnome-terminal-server"),
              1000, QStringLiteral("me"), 4100),
      process(3211, 3200, QStringLiteral("bash"), QStringLiteral("/usr/bin/bash"), 1000, QStringLiteral("me"), 4100),
      process(3090, 3211, QStringLiteral("python3.11"), QStringLiteral("/usr/bin/python3.11"), 1000,
              QStringLiteral("me"), 1830),
  };
}

// The values are passed by position, so the parameters must stay in the order of SocketInfo's
// fields.
SocketInfo socket(qint32 fd, const QString& proto, const QString& local, quint16 localPort, const QString& remote,
                  quint16 remotePort, const QString& state, bool listening) {
  return SocketInfo{fd, proto, local, localPort, remote, remotePort, state, listening};
}

ProcessDetail serverDetail(const ProcessEntry& entry) {
  ProcessDetail d;
  d.pid = entry.pid;
  d.workingDirectory = QStringLiteral("/home/me/projects/quorvane-demo/backend");
  // The path with a space, the apostrophe in "it's" and the empty last argument are the cases
  // where a command line is ambiguous unless its parts are quoted.
  d.arguments = QStringList{QStringLiteral("/usr/bin/python3.11"), QStringLiteral("-m"), QStringLiteral("uvicorn"),
                            QStringLiteral("app.main:app"), QStringLiteral("--host"), QStringLiteral("0.0.0.0"),
                            QStringLiteral("--port"), QStringLiteral("8000"), QStringLiteral("--log-config"),
                            QStringLiteral("/home/me/projects/quorvane-demo/backend/logging config.yaml"),
                            QStringLiteral("--root-path=/api/it's"), QString()};
  d.environment = QStringList{QStringLiteral("PATH=/home/me/.local/bin:/usr/local/bin:/usr/bin:/bin"),
                              QStringLiteral("HOME=/home/me"), QStringLiteral("TMPDIR=/tmp"),
                              QStringLiteral("LANG=en_US.UTF-8"), QStringLiteral("VIRTUAL_ENV=/home/me/.venvs/demo")};
  d.threadCount = 9;
  d.cpuTime = 61.0;
  d.nice = 0;
  // Neither sorted by descriptor (7, 8, 3, 5, 9) nor with listeners first. Between them are an
  // established and a closing connection, a wildcard and an IPv6 loopback listener, and a UDP
  // socket, which has no LISTEN state and is marked as listening by the last field alone.
  d.sockets = QList<SocketInfo>{
      socket(7, QStringLiteral("TCP"), QStringLiteral("192.168.1.20"), 8000, QStringLiteral("192.168.1.31"), 52114,
             QStringLiteral("ESTABLISHED"), false),
      socket(8, QStringLiteral("TCP"), QStringLiteral("127.0.0.1"), 41200, QStringLiteral("127.0.0.1"), 5432,
             QStringLiteral("TIME_WAIT"), false),
      socket(3, QStringLiteral("TCP"), QStringLiteral("*"), 8000, QStringLiteral("*"), 0, QStringLiteral("LISTEN"),
             true),
      socket(5, QStringLiteral("TCP"), QStringLiteral("::1"), 9229, QStringLiteral("*"), 0, QStringLiteral("LISTEN"),
             true),
      socket(9, QStringLiteral("UDP"), QStringLiteral("*"), 5353, QStringLiteral("*"), 0, QStringLiteral("BOUND"), true),
  };
  d.openFiles = QStringList{QStringLiteral("/dev/null"), QStringLiteral("/dev/pts/3"),
                            QStringLiteral("/home/me/projects/quorvane-demo/backend/app.log"),
                            QStringLiteral("/usr/lib/python3.11/lib-dynload/_ssl.cpython-311-x86_64-linux-gnu.so")};
  // The count is separate from the list and far larger: four paths and five sockets make 9, not
  // 37.
  d.openFileCount = 37;
  d.signature = ShotMachine::packageVerdict(QStringLiteral("/usr/bin/python3.11"));
  d.launchOrigin = LaunchOrigin::parent(QStringLiteral("bash"), 3211);
  return d;
}

// What is left for a process of another user: the arguments, which Linux by default lets everyone
// read, the thread count and the nice value. Working directory, environment, sockets and open
// files are not filled in and keep their defaults.
ProcessDetail unreadableDetail(const ProcessEntry& entry) {
  ProcessDetail d;
  d.pid = entry.pid;
  d.arguments = QStringList{QStringLiteral("/usr/lib/postgresql/15/bin/postgres"), QStringLiteral("-D"),
                            QStringLiteral("/var/lib/postgresql/15/main")};
  d.threadCount = 1;
  d.nice = 0;
  d.signature = SignatureInfo::unknown();
  d.launchOrigin = LaunchOrigin::launchd(false);
  // Its executable lies in the application's own folder.
  d.bundle = BundleInfo{QStringLiteral("/usr/lib/postgresql"), std::nullopt, QStringLiteral("postgresql")};
  return d;
}

// Runs the canned machine for 30 refreshes, selects pid, waits for its detail and only then builds
// the view. A pid of 0 selects nothing.
QWidget* inspector(qint32 pid) {
  auto tick = std::make_shared<std::atomic<int>>(0);
  ProcessListServices s = ProcessListServices::inert(&privateDefaults());
  s.scan = [tick] {
    ScanResult result;
    result.processes = machine();
    const int n = tick->fetch_add(1);
    for (ProcessEntry& e : result.processes) {
      // The wave runs from -15 to 75, so it is cut off at 0, as a negative load makes no sense.
      // Adding the pid shifts the phase, so the processes do not rise and fall together.
      e.cpu = std::max(0.0, 30 + 45 * std::sin(n / 3.0 + e.pid));
      // Worked out in MiB and then turned into bytes: scan 0 gives 180 MiB, and from there it
      // swings by up to 40 while growing by 2 per scan. It stays well above zero, as the cast to
      // an unsigned type requires.
      e.rss = quint64((180 + 40 * std::sin(n / 5.0) + n * 2) * 1048576.0);
    }
    return result;
  };
  s.loadDetail = [](const ProcessEntry& entry, const std::optional<QString>&) {
    return entry.isAccessible ? serverDetail(entry) : unreadableDetail(entry);
  };
  // One second passes per scan, so the samples are evenly spaced however fast the loop below runs.
  s.now = [tick] { return kNow.addSecs(tick->load()); };
  s.uid = 1000;
  s.pid = 99999;
  auto* store = new ProcessListViewModel(std::move(s));
  // No timed refresh may slip in between the ones made by hand.
  store->setInterval(RefreshInterval::paused);
  for (int i = 0; i < 30; ++i) {
    QEventLoop loop;
    // The callback might come before exec() has started, and a quit() at that point would be lost
    // and leave the loop running for ever. The zero timer puts the quit off until the loop handles
    // events.
    store->refresh([&loop] { QTimer::singleShot(0, &loop, &QEventLoop::quit); });
    loop.exec();
  }
  store->setInterval(RefreshInterval::two);
  if (pid > 0) store->setSelection(pid);
  QEventLoop loop;
  QTimer poll;
  // Loading is checked every 10 ms instead of waiting for a signal. With nothing being loaded, the
  // first check ends the wait.
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (!store->isLoadingDetail()) loop.quit();
  });
  poll.start(10);
  // The upper limit: after 3 seconds the view is built with whatever has arrived. If the loop ends
  // earlier, this timer has no effect, because its receiver is destroyed.
  QTimer::singleShot(3000, &loop, &QEventLoop::quit);
  loop.exec();
  auto* view = new ProcessInspectorView(*store);
  // The store could not have a parent sooner, as the view is built from it; from now on the view
  // owns it.
  store->setParent(view);
  return view;
}

[[maybe_unused]] const bool registered = [] {
  ShotRegistry::add({QStringLiteral("inspector"),
                     QStringLiteral("the process inspector on a packaged python3.11 server: sockets, files, package check (try --size 420x2400)"),
                     [] { return inspector(3090); }});
  ShotRegistry::add({QStringLiteral("inspector-unreadable"),
                     QStringLiteral("the process inspector on postgres, another user's process it cannot read (try --size 420x1800)"),
                     [] { return inspector(811); }});
  // Pid 0 skips the selection in inspector(), so the pane has no process to show.
  ShotRegistry::add({QStringLiteral("inspector-empty"),
                     QStringLiteral("the process inspector with nothing selected"), [] { return inspector(0); }});
  return true;
}();

}  // namespace
