#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <unistd.h>

#include "platform/SystemdManager.h"
#include "platform/UserDefaults.h"
#include "services/LaunchItemScanner.h"
#include "viewmodels/ProcessListViewModel.h"

namespace {

void write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write(bytes);
}

// A machine's worth of definitions: 400 units over the system, user and distribution folders
// (a quarter with drop-ins, a tenth with timers, half enabled) and 50 autostart entries; and a
// fake systemctl answering show for every unit.
struct Tree {
  QTemporaryDir dir;
  LaunchItemScanner::Environment env;

  Tree() {
    const QString root = dir.path();
    env.home = root + QStringLiteral("/home");
    env.folders = LaunchFolders::standard(env.home + QStringLiteral("/.config"), root);
    env.uid = 1000;
    env.desktops = {QStringLiteral("GNOME")};
    QByteArray systemShow, userShow;
    for (int i = 0; i < 400; ++i) {
      const int kind = i % 4;  // user units, /etc/systemd/system, /usr/lib system, /usr/lib user
      const QString folder = kind == 0   ? env.home + QStringLiteral("/.config/systemd/user")
                             : kind == 1 ? root + QStringLiteral("/etc/systemd/system")
                             : kind == 2 ? root + QStringLiteral("/usr/lib/systemd/system")
                                         : root + QStringLiteral("/usr/lib/systemd/user");
      QDir().mkpath(folder + QStringLiteral("/multi-user.target.wants"));
      const QString name = QStringLiteral("unit-%1.service").arg(i);
      write(folder + QLatin1Char('/') + name,
            "[Unit]\nDescription=Generated unit\nAfter=network.target\n\n[Service]\nType=simple\n"
            "ExecStart=/usr/bin/daemon-" + QByteArray::number(i) + " --config '/etc/daemon/" + QByteArray::number(i) +
                ".conf' \\\n  --verbose\nRestart=on-failure\n\n[Install]\nWantedBy=multi-user.target\n");
      if (i % 4 == 1) {
        QDir().mkpath(folder + QLatin1Char('/') + name + QStringLiteral(".d"));
        write(folder + QLatin1Char('/') + name + QStringLiteral(".d/10-override.conf"), "[Service]\nRestart=always\n");
      }
      if (i % 10 == 3)
        write(folder + QStringLiteral("/unit-%1.timer").arg(i), "[Timer]\nOnCalendar=daily\nOnBootSec=5min\n");
      if (i % 2 == 0)
        QFile::link(QStringLiteral("../") + name, folder + QStringLiteral("/multi-user.target.wants/") + name);
      const QByteArray block = "Id=" + name.toUtf8() + "\nLoadState=loaded\nActiveState=" +
                               (i % 3 ? "active" : "inactive") + "\nUnitFileState=enabled\nMainPID=" +
                               QByteArray::number(i % 3 ? 1000 + i : 0) + "\nExecMainCode=0\nExecMainStatus=0\n\n";
      (kind == 1 || kind == 2 ? systemShow : userShow) += block;
    }
    for (int i = 0; i < 50; ++i) {
      const QString folder =
          i % 2 ? env.home + QStringLiteral("/.config/autostart") : root + QStringLiteral("/etc/xdg/autostart");
      QDir().mkpath(folder);
      write(folder + QStringLiteral("/entry-%1.desktop").arg(i),
            "[Desktop Entry]\nType=Application\nName=Entry\nName[de]=Eintrag\nExec=\"/opt/entry " +
                QByteArray::number(i) + "/bin/app\" --tray %U\nOnlyShowIn=GNOME;KDE;\n");
    }
    const QString answers = root + QStringLiteral("/answers");
    QDir().mkpath(answers);
    write(answers + QStringLiteral("/show.out"), systemShow);
    write(answers + QStringLiteral("/user-show.out"), userShow);
    qputenv("FAKE_SYSTEMCTL_ANSWERS", answers.toUtf8());
    env.systemctl = QStringLiteral(QUORVANE_FIXTURES) + QStringLiteral("/tools/systemctl");
    LaunchItemScanner::setEnvironment(env);
  }
};

Tree& tree() {
  static Tree made;
  return made;
}

void BM_LaunchDefinitions(benchmark::State& state) {
  tree();
  qsizetype count = 0;
  for (auto _ : state) {
    const QList<LaunchItem> items = LaunchItemScanner::definitions();
    count = items.size();
    benchmark::DoNotOptimize(items);
  }
  state.counters["items"] = double(count);
}
// 400 units and 50 autostart entries read from disk (the store does this at most every 30 s).
BENCHMARK(BM_LaunchDefinitions)->Unit(benchmark::kMillisecond);

// One live refresh: the wall time of the two systemctl show runs (a fake systemctl printing
// canned answers, so this is the child processes and the parsing, not systemd), and the
// GUI-thread part: merging and handing the list to the store.
void BM_LaunchLiveRefresh(benchmark::State& state) {
  tree();
  int argc = 0;
  static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, nullptr);
  (void)app;
  QTemporaryDir dir;
  UserDefaults defaults(QStringLiteral("bench"), dir.path());
  ProcessListViewModel store(ProcessListServices::inert(&defaults));
  const QList<LaunchItem> definitions = LaunchItemScanner::definitions();
  double guiMs = 0;
  double wallMs = 0;
  bool toggle = false;
  for (auto _ : state) {
    QElapsedTimer wall;
    wall.start();
    LaunchItemScanner::LiveState live = LaunchItemScanner::liveState(definitions);
    // Every other refresh sees one unit stop, so the store has a change to apply.
    toggle = !toggle;
    if (toggle) live.system.remove(QStringLiteral("unit-1.service"));
    QElapsedTimer gui;
    gui.start();
    store.setLaunchItems(LaunchItemScanner::merge(definitions, live));
    guiMs += gui.nsecsElapsed() / 1e6;
    wallMs += wall.nsecsElapsed() / 1e6;
  }
  state.counters["guiMs"] = benchmark::Counter(guiMs / double(state.iterations()));
  state.counters["wallMs"] = benchmark::Counter(wallMs / double(state.iterations()));
  state.counters["units"] = double(definitions.size());
}
BENCHMARK(BM_LaunchLiveRefresh)->Unit(benchmark::kMillisecond);

// The CPU time (user and system, in clock ticks) a process has used so far; -1 when it is gone.
qint64 cpuTicks(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return -1;
  const QByteArray text = stat.readAll();
  const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
  return fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : -1;
}

// The open Launch view beside a real user manager (bench/compare-launch.sh starts one and names its pid in
// QUORVANE_BENCH_MANAGER_PID, and may keep one unit restarting every 100 ms among the others): the manager's CPU
// time and this process's while the view refreshes every 2 s for QUORVANE_BENCH_SECONDS (60 by default), driven by
// the manager's signals (arg 1) or asking at every refresh as before (arg 0).
void BM_LaunchViewIdleManager(benchmark::State& state) {
  const qint64 manager = qEnvironmentVariableIntValue("QUORVANE_BENCH_MANAGER_PID");
  if (manager <= 0) {
    state.SkipWithError("QUORVANE_BENCH_MANAGER_PID is not set: run bench/compare-launch.sh");
    return;
  }
  const int seconds = qEnvironmentVariableIsSet("QUORVANE_BENCH_SECONDS") ? qEnvironmentVariableIntValue("QUORVANE_BENCH_SECONDS") : 60;
  const bool bySignals = state.range(0) == 1;
  int argc = 0;
  static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, nullptr);
  (void)app;
  LaunchItemScanner::setEnvironment(LaunchItemScanner::Environment::system());
  QTemporaryDir dir;
  UserDefaults defaults(QStringLiteral("bench"), dir.path());
  ProcessListServices services = ProcessListServices::inert(&defaults);
  const ProcessListServices live = ProcessListServices::live();
  services.launchDefinitions = live.launchDefinitions;
  services.launchLiveState = live.launchLiveState;
  if (bySignals) {
    services.launchLiveUpdate = live.launchLiveUpdate;
    services.launchWatch = live.launchWatch;
  }
  const long hz = ::sysconf(_SC_CLK_TCK);
  for (auto _ : state) {
    ProcessListViewModel store(services);
    store.setInterval(RefreshInterval::two);
    store.setMode(AppMode::launchAgents);
    store.start();
    // Settled: the first answers are in (and, with signals, the subscription and its whole answer).
    QEventLoop loop;
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 10'000 && (store.launchItems().isEmpty() || store.isRefreshingLaunch()))
      loop.processEvents(QEventLoop::AllEvents, 50);
    QTimer::singleShot(3'000, &loop, &QEventLoop::quit);
    loop.exec();
    const QString connection = SystemdManager::Connection::user().name();
    const auto countsBefore = SystemdManager::callCounts(connection);
    const qint64 before = cpuTicks(manager);
    const qint64 ownBefore = cpuTicks(::getpid());
    QElapsedTimer wall;
    wall.start();
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    const qint64 after = cpuTicks(manager);
    const qint64 ownAfter = cpuTicks(::getpid());
    const double cpuSeconds = double(after - before) / double(hz);
    const auto countsAfter = SystemdManager::callCounts(connection);
    quint64 calls = 0;
    for (auto it = countsAfter.cbegin(); it != countsAfter.cend(); ++it) calls += it.value() - countsBefore.value(it.key());
    state.counters["managerCpuPercent"] = 100.0 * cpuSeconds / (double(wall.elapsed()) / 1000.0);
    state.counters["managerCalls"] = double(calls);
    state.counters["appCpuPercent"] = 100.0 * double(ownAfter - ownBefore) / double(hz) / (double(wall.elapsed()) / 1000.0);
    for (auto it = countsAfter.cbegin(); it != countsAfter.cend(); ++it)
      state.counters[it.key().toStdString()] = double(it.value() - countsBefore.value(it.key()));
    state.counters["items"] = double(store.launchItems().size());
  }
}
BENCHMARK(BM_LaunchViewIdleManager)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
