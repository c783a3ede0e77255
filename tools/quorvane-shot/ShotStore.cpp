/*
 * Builds process-list stores that have already run a set number of refreshes. For the canned
 * store, closures stand in for the scan, signature, memory, CPU, disk and clock services; they
 * share one atomic tick, which the CPU sampler advances and from which the moving figures and both
 * clocks are worked out. Either kind of store is paused while refreshTimes() drives it through
 * nested event loops, and is then given a running interval. A QCoreApplication must therefore
 * exist before a store is asked for.
 */
#include "ShotStore.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <cmath>
#include <memory>

#include "ShotMachine.h"
#include "platform/UserDefaults.h"
#include "viewmodels/ProcessListViewModel.h"

namespace {

// Both objects are built on first use, the folder first. Statics are destroyed in reverse order,
// so the settings object is gone before QTemporaryDir removes the folder under it. Each canned
// store is handed the same settings object.
UserDefaults& privateDefaults() {
  static QTemporaryDir dir;
  static UserDefaults defaults(QStringLiteral("shot"), dir.path());
  return defaults;
}

// Start times and the canned store's clock both count from this fixed instant, so ages do not
// depend on when the tool runs. A process given an age of 120 is 144 seconds old at tick 24.
const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

// Sizes come in MiB and are stored in bytes, so 12 becomes 12,582,912. The age is counted back
// from kNow, and an empty path leaves e.path as it was constructed.
ProcessEntry entry(qint32 pid, qint32 ppid, const QString& name, const QString& path, quint32 uid, double cpu,
                   quint64 rssMiB, qint64 ageSeconds, QList<ListeningPort> ports = {}) {
  ProcessEntry e;
  e.pid = pid;
  e.ppid = ppid;
  e.uid = uid;
  e.user = ShotMachine::userName(uid);
  e.name = name;
  if (!path.isEmpty()) e.path = path;
  e.startTime = kNow.addSecs(-ageSeconds);
  e.cpu = cpu;
  e.rss = rssMiB * 1024 * 1024;
  e.listeningPorts = ports;
  e.isAccessible = true;
  return e;
}

ListeningPort tcp(quint16 port) { return {QStringLiteral("TCP"), port}; }
ListeningPort udp(quint16 port) { return {QStringLiteral("UDP"), port}; }

// Each parent except systemd's 0 is itself in the list, so the tree has no gaps: htop 3301 hangs
// from bash 3211, the terminal 3200, gnome-shell 1390 and systemd 1. Pids must stay unique,
// because the scan files sockets by pid. TriageShots.cpp repeats some of these pids, paths and
// ports as literals, so change them together.
QList<ProcessEntry> cannedProcesses() {
  QList<ProcessEntry> list = {
      entry(1, 0, QStringLiteral("systemd"), QStringLiteral("/usr/lib/systemd/systemd"), 0, 0.1, 12, 864000),
      entry(412, 1, QStringLiteral("systemd-resolved"), QStringLiteral("/usr/lib/systemd/systemd-resolved"), 101, 0.0,
            9, 863990, {udp(53), tcp(53)}),
      entry(655, 1, QStringLiteral("sshd"), QStringLiteral("/usr/sbin/sshd"), 0, 0.0, 7, 863900, {tcp(22)}),
      entry(598, 1, QStringLiteral("avahi-daemon"), QStringLiteral("/usr/sbin/avahi-daemon"), 108, 0.0, 4, 863950,
            {udp(5353)}),
      entry(640, 1, QStringLiteral("cupsd"), QStringLiteral("/usr/sbin/cupsd"), 0, 0.0, 11, 863940, {tcp(631)}),
      entry(702, 1, QStringLiteral("dockerd"), QStringLiteral("/usr/sbin/dockerd"), 0, 1.4, 96, 863800),
      entry(1010, 1, QStringLiteral("node_exporter"), QStringLiteral("/usr/local/bin/node_exporter"), 0, 0.2, 19, 863700,
            {tcp(9100)}),
      entry(811, 1, QStringLiteral("postgres"), QStringLiteral("/usr/lib/postgresql/15/bin/postgres"), 114, 0.6, 44,
            863000, {tcp(5432)}),
      entry(812, 811, QStringLiteral("postgres"), QStringLiteral("/usr/lib/postgresql/15/bin/postgres"), 114, 0.2, 18,
            862990),
      entry(813, 811, QStringLiteral("postgres"), QStringLiteral("/usr/lib/postgresql/15/bin/postgres"), 114, 0.1, 16,
            862990),
      entry(814, 811, QStringLiteral("postgres"), QStringLiteral("/usr/lib/postgresql/15/bin/postgres"), 114, 0.0, 15,
            862980),
      entry(901, 1, QStringLiteral("nginx"), QStringLiteral("/usr/sbin/nginx"), 0, 0.0, 6, 860000, {tcp(80), tcp(443)}),
      entry(902, 901, QStringLiteral("nginx"), QStringLiteral("/usr/sbin/nginx"), 33, 0.3, 11, 860000),
      entry(1204, 1, QStringLiteral("Xorg"), QStringLiteral("/usr/lib/xorg/Xorg"), 0, 3.2, 142, 7200),
      entry(1390, 1, QStringLiteral("gnome-shell"), QStringLiteral("/usr/bin/gnome-shell"), 1000, 7.8, 388, 7100),
      entry(1422, 1390, QStringLiteral("pipewire"), QStringLiteral("/usr/bin/pipewire"), 1000, 0.9, 21, 7100),
      entry(2110, 1390, QStringLiteral("firefox"), QStringLiteral("/usr/lib/firefox/firefox"), 1000, 12.4, 612, 5400),
      entry(2131, 2110, QStringLiteral("firefox"), QStringLiteral("/usr/lib/firefox/firefox"), 1000, 64.2, 1180, 5300),
      entry(2150, 2110, QStringLiteral("firefox"), QStringLiteral("/usr/lib/firefox/firefox"), 1000, 2.1, 233, 5200),
      entry(2188, 2110, QStringLiteral("firefox"), QStringLiteral("/usr/lib/firefox/firefox"), 1000, 0.4, 96, 3100),
      entry(3001, 1390, QStringLiteral("code"), QStringLiteral("/usr/share/code/code"), 1000, 4.6, 420, 4000),
      entry(3044, 3001, QStringLiteral("node"), QStringLiteral("/usr/bin/node"), 1000, 88.5, 310, 900,
            {tcp(3000), tcp(9229)}),
      entry(3090, 3001, QStringLiteral("python3.11"), QStringLiteral("/usr/bin/python3.11"), 1000, 0.0, 58, 600,
            {tcp(8000)}),
      entry(3200, 1390, QStringLiteral("gnome-terminal-server"), QStringLiteral("/usr/libexec/gnome-terminal-server"),
            1000, 0.3, 64, 4100),
      entry(3211, 3200, QStringLiteral("bash"), QStringLiteral("/usr/bin/bash"), 1000, 0.0, 5, 4100),
      entry(3260, 3211, QStringLiteral("vim"), QStringLiteral("/usr/bin/vim"), 1000, 0.0, 12, 2000),
      entry(3301, 3211, QStringLiteral("htop"), QStringLiteral("/usr/bin/htop"), 1000, 0.7, 6, 300),
      entry(3400, 1390, QStringLiteral("rclone"), QStringLiteral("/usr/local/bin/rclone"), 1000, 0.4, 72, 3900),
      entry(4021, 1, QStringLiteral("update-helper"), QStringLiteral("/tmp/.x/update-helper"), 1000, 0.1, 3, 120,
            {tcp(4444)}),
  };
  return list;
}

// Where a Linux desktop binds them: the resolver's stub, local-only services on loopback.
QString listenAddress(quint16 port) {
  // The port alone decides, whatever the protocol, so the resolver's UDP and TCP sockets on 53 get
  // the same address. A port not named here, including one from an extra process, comes out bound
  // to every IPv4 interface.
  switch (port) {
    case 53: return QStringLiteral("127.0.0.53");
    case 631:
    case 3000:
    case 5432:
    case 8000: return QStringLiteral("127.0.0.1");
    default: return QStringLiteral("0.0.0.0");
  }
}

}  // namespace

// Each pass blocks in its own event loop until the store reports that refresh done, so one ends
// before the next begins. Other pending events are handled meanwhile. With a count of zero, only
// the settling wait at the end runs.
void ShotStore::refreshTimes(ProcessListViewModel& store, int times) {
  for (int i = 0; i < times; ++i) {
    QEventLoop loop;
    // quit() has no effect on a loop whose exec() has not started. The zero timer puts it off
    // until the loop turns, so a callback made from inside refresh() cannot leave exec() waiting
    // for ever.
    store.refresh([&loop] { QTimer::singleShot(0, &loop, &QEventLoop::quit); });
    loop.exec();
  }
  // Signature batches land after their refresh.
  QEventLoop settle;
  // This is a fixed 150 ms of event handling, not a wait for a completion signal.
  QTimer::singleShot(150, &settle, &QEventLoop::quit);
  settle.exec();
}

// Wraps the fixed list in a callback holding its own copy, so every scan adds the same extra
// processes.
ProcessListViewModel* ShotStore::fixture(QObject* owner, int refreshes, const QList<ProcessEntry>& extra,
                                         quint32 uid) {
  return changingFixture(owner, refreshes, [extra] { return extra; }, uid);
}

// Starts from an inert set of services and replaces those the picture needs. The extra callback
// runs inside the scan, on whichever thread the store calls that from, and must hold a callable,
// since an empty std::function throws when invoked.
ProcessListViewModel* ShotStore::changingFixture(QObject* owner, int refreshes, std::function<QList<ProcessEntry>()> extra,
                                         quint32 uid) {
  // The closures hold this pointer by value, so the counter lives on after this function returns.
  // Being atomic, it may be read and advanced from different threads.
  auto tick = std::make_shared<std::atomic<int>>(0);
  ProcessListServices s = ProcessListServices::inert(&privateDefaults());
  s.scan = [tick, extra] {
    ScanResult result;
    result.processes = cannedProcesses() + extra();
    // The factor runs from 0.8 to 1.0, so node's 88.5 stays between 70.8 and 88.5, and figures of
    // 1 or less are left alone. Adding the pid puts processes out of step with one another. Each
    // scan starts again from the base figures, so the changes never pile up.
    const int n = tick->load();
    // A little movement, so the figures look like a running machine.
    for (ProcessEntry& e : result.processes)
      if (e.cpu && *e.cpu > 1) e.cpu = *e.cpu * (0.9 + 0.1 * std::sin(n + e.pid));
    // Sockets are derived from the declared ports after the extra processes have joined, so an
    // extra process with ports gets matching sockets too.
    for (const ProcessEntry& e : std::as_const(result.processes))
      for (const ListeningPort& port : e.listeningPorts)
        // In the kernel's words: a UDP socket is bound, never listening.
        result.sockets[e.pid].append(ShotMachine::listen(3, port.proto, listenAddress(port.port), port.port));
    // A listener on every interface that no process holds (every process here was read).
    result.hiddenSockets.append({SocketInfo{0, QStringLiteral("TCP"), QStringLiteral("*"), 2024, QStringLiteral("*"), 0,
                                            QStringLiteral("LISTEN"), true},
                                 0, false});
    // And a connection it accepted, held by none either.
    result.hiddenSockets.append({SocketInfo{0, QStringLiteral("TCP"), QStringLiteral("192.168.1.20"), 2024,
                                            QStringLiteral("192.168.1.44"), 50412, QStringLiteral("ESTABLISHED"), false},
                                 0, false});
    return result;
  };
  s.readSignature = [](const QString& path) { return ShotMachine::packageVerdict(path); };
  s.applicationOf = ShotMachine::application;
  // Only wired memory follows the tick, between 7.5 and 9.5 GiB. The used sum then runs from 22.5
  // to 24.5 GiB and leaves 7.5 to 9.5 GiB of the 32 available, so both must be worked out after
  // wired is set.
  s.sampleMemory = [tick] {
    const int n = tick->load();
    MemorySnapshot m;
    m.physical = 32ull << 30;
    // The 1.5 keeps the bracket at 0.5 or more, so a negative number is never converted to the
    // unsigned type.
    m.wired = (7ull << 30) + quint64((1.5 + std::sin(n / 3.0)) * (1ull << 30));
    m.compressed = 1ull << 30;
    m.appMemory = 14ull << 30;
    m.cachedFiles = 9ull << 30;
    m.swapUsed = 512ull << 20;
    m.used = m.appMemory + m.wired + m.compressed;
    m.available = m.physical - m.used;
    m.buffersAndCache = (9ull << 30) + (600ull << 20);
    m.shared = 1200ull << 20;
    m.zswap = 1ull << 30;
    m.pressure = MemoryPressureLevel::warning;
    return m;
  };
  s.sampleCPU = [tick](qint64) {
    // fetch_add returns the value before the step: the first sample works with 0 and leaves 1.
    // Nothing else moves the tick, so without this call the clocks and the other figures would
    // stand still.
    const int n = tick->fetch_add(1);
    CPUSnapshot c;
    // User stays within 8 to 68 and system within 5 to 17, so idle, taken as the remainder, cannot
    // fall below 15. At tick 0 the three are 38, 17 and 45.
    c.user = 38 + 30 * std::sin(n / 2.5);
    c.system = 11 + 6 * std::cos(n / 3.0);
    c.idle = 100 - c.user - c.system;
    c.loadAverage = {2.41, 1.87, 1.52};
    c.threads = 1834;
    c.threadsArePartial = false;
    c.sharesMeasured = true;
    return c;
  };
  // The totals are constant and only some rates move: reads between 40 and 200 a second, and bytes
  // read between 1 and 7 MiB a second.
  s.sampleDisk = [tick] {
    const int n = tick->load();
    DiskSnapshot d;
    d.reads = 1'284'330;
    d.writes = 903'112;
    d.bytesRead = 48ull << 30;
    d.bytesWritten = 31ull << 30;
    d.readsPerSecond = 120 + 80 * std::sin(n);
    d.writesPerSecond = 40;
    d.bytesReadPerSecond = (4 + 3 * std::sin(n / 1.7)) * 1048576.0;
    // Every ninth tick is a burst of 9.5 MiB a second and the rest are 1.2, which gives the write
    // rate regular spikes.
    d.bytesWrittenPerSecond = (n % 9 == 0 ? 9.5 : 1.2) * 1048576.0;
    d.ratesMeasured = true;
    return d;
  };
  // The wall clock and the steady clock both gain one second per tick, so spans measured on either
  // agree.
  s.now = [tick] { return kNow.addSecs(tick->load()); };
  s.steadyMs = [tick] { return qint64(tick->load()) * 1000; };
  s.uid = uid;
  s.pid = 99999;
  auto* store = new ProcessListViewModel(std::move(s), owner);
  // Paused first, so that no interval refresh slips in while the nested loops turn and the tick
  // depends only on the count asked for.
  store->setInterval(RefreshInterval::paused);
  refreshTimes(*store, refreshes);
  // From here the store may refresh again once the caller's event loop turns. A shot that must
  // hold still has to pause it before then.
  store->setInterval(RefreshInterval::one);
  return store;
}

// Follows the same steps as the canned store, but with the real services, so the figures are those
// of the machine it runs on.
ProcessListViewModel* ShotStore::live(QObject* owner, int refreshes) {
  ProcessListServices s = ProcessListServices::live();
  auto* store = new ProcessListViewModel(std::move(s), owner);
  store->setInterval(RefreshInterval::paused);
  refreshTimes(*store, refreshes);
  store->setInterval(RefreshInterval::two);
  return store;
}
