// The Ports view over a canned machine: listeners on every interface, on loopback, UDP sockets
// and established connections, with the detail pane beside the table.
#include <QEventLoop>
#include <QHBoxLayout>
#include <QTemporaryDir>
#include <QTimer>

#include "ShotMachine.h"
#include "ShotRegistry.h"
#include "platform/UserDefaults.h"
#include "viewmodels/ProcessListViewModel.h"
#include "views/kit/RoundedBox.h"
#include "views/kit/Theme.h"
#include "views/ports/PortDetailView.h"
#include "views/ports/PortsTableView.h"

namespace {

using ShotMachine::connected;
using ShotMachine::listen;

// Start times are counted back from this instant and the store's clock returns it too, so ages
// come out the same on every run: node, started 900 seconds before, is always 15 minutes old.
const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

// Keeps the shots' settings in a temporary folder, away from the user's own. The folder is
// declared first because statics are destroyed in reverse order, so it is still there when the
// defaults go. Both shots share this object when they are taken in one run, which is why
// cannedStore sets the interval, port filter and group mode itself.
UserDefaults& portsDefaults() {
  static QTemporaryDir dir;
  static UserDefaults defaults(QStringLiteral("ports-shot"), dir.path());
  return defaults;
}

// Makes one row of the scan. CPU and memory are equal for all rows; only identity, age and
// accessibility vary. The age is in seconds before kNow.
ProcessEntry process(qint32 pid, qint32 ppid, const QString& name, const QString& path, quint32 uid,
                     qint64 ageSeconds, bool accessible = true) {
  ProcessEntry e;
  e.pid = pid;
  e.ppid = ppid;
  e.uid = uid;
  e.user = ShotMachine::userName(uid);
  e.name = name;
  e.path = path;
  e.startTime = kNow.addSecs(-ageSeconds);
  e.cpu = 0.4;
  // 48 MiB: 48 times 1,048,576 is 50,331,648 bytes.
  e.rss = 48ull << 20;
  e.isAccessible = accessible;
  return e;
}

ScanResult cannedScan() {
  ScanResult r;
  // Each parent pid other than 0 is itself in this list, and no child is older than its parent.
  // Keep both true when adding a row, since the detail names the parent. Only avahi-daemon is
  // marked inaccessible.
  r.processes = {
      process(1, 0, QStringLiteral("systemd"), QStringLiteral("/usr/lib/systemd/systemd"), 0, 864000),
      process(412, 1, QStringLiteral("systemd-resolved"), QStringLiteral("/usr/lib/systemd/systemd-resolved"), 101,
              863990),
      process(655, 1, QStringLiteral("sshd"), QStringLiteral("/usr/sbin/sshd"), 0, 863900),
      process(811, 1, QStringLiteral("postgres"), QStringLiteral("/usr/lib/postgresql/15/bin/postgres"), 114, 863000),
      process(901, 1, QStringLiteral("nginx"), QStringLiteral("/usr/sbin/nginx"), 0, 860000),
      process(902, 901, QStringLiteral("nginx"), QStringLiteral("/usr/sbin/nginx"), 33, 860000),
      process(1390, 1, QStringLiteral("gnome-shell"), QStringLiteral("/usr/bin/gnome-shell"), 1000, 7100),
      process(2110, 1390, QStringLiteral("firefox"), QStringLiteral("/usr/lib/firefox/firefox"), 1000, 5400),
      process(2131, 2110, QStringLiteral("firefox"), QStringLiteral("/usr/lib/firefox/firefox"), 1000, 5300),
      process(3001, 1390, QStringLiteral("code"), QStringLiteral("/usr/share/code/code"), 1000, 4000),
      process(3044, 3001, QStringLiteral("node"), QStringLiteral("/usr/bin/node"), 1000, 900),
      process(3090, 3001, QStringLiteral("python3.11"), QStringLiteral("/usr/bin/python3.11"), 1000, 600),
      process(4021, 1, QStringLiteral("update-helper"), QStringLiteral("/tmp/.x/update-helper"), 1000, 120),
      process(5120, 1, QStringLiteral("avahi-daemon"), QStringLiteral("/usr/sbin/avahi-daemon"), 108, 800000, false),
  };
  // Keyed by pid, and each key is a pid of the list above. Descriptors are unique within a process
  // but may repeat between processes. Postgres and sshd listen on an IPv4 and an IPv6 address at
  // the same port, which makes two sockets with different addresses. One nginx connection passes
  // TIME_WAIT in place of the default state.
  r.sockets = {
      {412, {listen(3, QStringLiteral("UDP"), QStringLiteral("127.0.0.53"), 53),
             listen(4, QStringLiteral("TCP"), QStringLiteral("127.0.0.53"), 53)}},
      {655, {listen(3, QStringLiteral("TCP"), QStringLiteral("*"), 22), listen(4, QStringLiteral("TCP"), QStringLiteral("::"), 22),
             connected(5, QStringLiteral("192.168.1.20"), 22, QStringLiteral("192.168.1.7"), 51822)}},
      {811, {listen(5, QStringLiteral("TCP"), QStringLiteral("127.0.0.1"), 5432),
             listen(6, QStringLiteral("TCP"), QStringLiteral("::1"), 5432),
             connected(7, QStringLiteral("127.0.0.1"), 5432, QStringLiteral("127.0.0.1"), 40112),
             connected(8, QStringLiteral("127.0.0.1"), 5432, QStringLiteral("127.0.0.1"), 40114)}},
      {901, {listen(6, QStringLiteral("TCP"), QStringLiteral("0.0.0.0"), 80),
             listen(7, QStringLiteral("TCP"), QStringLiteral("0.0.0.0"), 443)}},
      {902, {connected(9, QStringLiteral("192.168.1.20"), 443, QStringLiteral("192.168.1.31"), 60211),
             connected(10, QStringLiteral("192.168.1.20"), 443, QStringLiteral("192.168.1.44"), 52090, QStringLiteral("TIME_WAIT"))}},
      {2131, {connected(41, QStringLiteral("192.168.1.20"), 48812, QStringLiteral("151.101.1.69"), 443),
              connected(42, QStringLiteral("2a02:8070::1c"), 50122, QStringLiteral("2606:4700::6810"), 443)}},
      {3044, {listen(20, QStringLiteral("TCP"), QStringLiteral("127.0.0.1"), 3000),
              listen(21, QStringLiteral("TCP"), QStringLiteral("0.0.0.0"), 9229),
              connected(22, QStringLiteral("127.0.0.1"), 3000, QStringLiteral("127.0.0.1"), 53320)}},
      {3090, {listen(4, QStringLiteral("TCP"), QStringLiteral("192.168.1.20"), 8000)}},
      {4021, {listen(3, QStringLiteral("TCP"), QStringLiteral("*"), 4444)}},
      {5120, {listen(12, QStringLiteral("UDP"), QStringLiteral("0.0.0.0"), 5353),
              listen(13, QStringLiteral("UDP"), QStringLiteral("::"), 5353)}},
  };
  return r;
}

// Starts from inert services and replaces those the Ports view needs, all before the services are
// moved into the store. The store is returned after one finished refresh and without a parent, so
// the caller has to give it an owner.
ProcessListViewModel* cannedStore() {
  ProcessListServices s = ProcessListServices::inert(&portsDefaults());
  s.scan = [] { return cannedScan(); };
  // Each path in cannedScan has an entry in the packageVerdict table. A new process with another
  // path would get the unknown verdict until it is added there.
  s.readSignature = [](const QString& path) { return ShotMachine::packageVerdict(path); };
  s.loadDetail = [](const ProcessEntry& e, const std::optional<QString>& parentName) {
    ProcessDetail d;
    d.pid = e.pid;
    // Derived from the name, so nginx shows /var/lib/nginx. The arguments start with the path, or
    // with the name when there is no path.
    d.workingDirectory = QStringLiteral("/var/lib/") + e.name;
    d.arguments = QStringList{e.path.value_or(e.name), QStringLiteral("-g"), QStringLiteral("daemon on; master_process on;")};
    d.environment = QStringList{QStringLiteral("PATH=/usr/sbin:/usr/bin")};
    // A child of pid 1 counts as started by the service manager, any other as started by its
    // parent. Pid 901 has parent 1 and takes the first branch, while its worker 902 takes the
    // second and names nginx, 901.
    d.launchOrigin = e.ppid == 1 ? LaunchOrigin::launchd(false)
                                 : LaunchOrigin::parent(parentName.value_or(QString()), e.ppid);
    return d;
  };
  s.now = [] { return kNow; };
  s.uid = 1000;
  // No canned process has this pid, so none of them can be taken for the program itself.
  s.pid = 99999;
  auto* store = new ProcessListViewModel(std::move(s));
  store->setInterval(RefreshInterval::paused);
  store->setPortFilter(PortFilter::all);
  store->setGroupMode(GroupMode::none);
  ShotMachine::refreshOnce(*store);
  return store;
}

// The table and the pane side by side, as the window shows them; the view owns the store.
QWidget* portsView(const std::function<void(ProcessListViewModel&)>& prepare) {
  ProcessListViewModel* store = cannedStore();
  // Runs after the first refresh, so a selection made here names a socket that the store already
  // holds.
  prepare(*store);
  auto* view = new QWidget;
  // A plain QWidget doesn't fill its background by itself; with this flag it paints the Window
  // colour of its palette, set just below.
  view->setAutoFillBackground(true);
  QPalette palette = view->palette();
  palette.setColor(QPalette::Window, Theme::bgApp());
  view->setPalette(palette);
  auto* layout = new QHBoxLayout(view);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* table = new PortsTableView(*store);
  // With stretch 1 against the pane's 0, the table takes whatever the fixed 400 pixels leave: 800
  // in a view 1200 wide.
  layout->addWidget(table, 1);
  auto* pane = new PortDetailView(*store);
  pane->setFixedWidth(400);
  layout->addWidget(pane);
  // The table and the pane became children of the view when the layout took them, so the store is
  // added after them and deleted after them. Both hold a reference to it.
  store->setParent(view);
  // Let the pane's owner detail arrive.
  QEventLoop settle;
  // The wait is by time, not by a signal: the event loop has to run for the load started by the
  // selection to deliver its result before the view is returned.
  QTimer::singleShot(150, &settle, &QEventLoop::quit);
  settle.exec();
  return view;
}

[[maybe_unused]] const bool registered = [] {
  ShotRegistry::add({QStringLiteral("ports"),
                     QStringLiteral("the Ports table (All, two sections) and pane, an exposed listener selected"), [] {
                       return portsView([](ProcessListViewModel& s) {
                         // The id is pid, protocol, local address with port and remote address
                         // with port, separated by slashes. A listener has no peer, so its remote
                         // part is *:*. The text must match a socket of cannedScan exactly, here
                         // descriptor 6 of pid 901.
                         s.setPortSelection(QStringLiteral("901/TCP/0.0.0.0:80/*:*"));
                       });
                     }});
  ShotRegistry::add({QStringLiteral("ports-grouped"),
                     QStringLiteral("the Ports table grouped by app, one group expanded and a member selected"), [] {
                       return portsView([](ProcessListViewModel& s) {
                         s.setGroupMode(GroupMode::app);
                         // The group is keyed by process name here, since cannedStore supplies no
                         // application lookup; the main window's shots use "app:" keys.
                         s.setExpandedGroups({QStringLiteral("name:postgres")});
                         // The selected socket belongs to the group expanded just above. In a
                         // collapsed group its row would not show.
                         s.setPortSelection(QStringLiteral("811/TCP/127.0.0.1:5432/*:*"));
                       });
                     }});
  return true;
}();

}  // namespace
