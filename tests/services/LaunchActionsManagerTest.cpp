// The launch actions against a real systemd user manager: each action on a table of units and
// autostart entries, then what the manager and the desktop's files say afterwards.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "platform/Trash.h"
#include "services/AutostartActions.h"
#include "services/AutostartState.h"
#include "services/LaunchItemActions.h"
#include "services/LaunchItemScanner.h"
#include "support/ManagerEnvironment.h"
#include "support/TestSupport.h"
#include "support/UserManagerHarness.h"

namespace {

using A = LaunchItemAction;
using K = PrivilegedResult::Kind;

// Reads systemctl's Key=Value lines into a map. The "--" keeps a unit name from being taken for an
// option.
QHash<QString, QString> show(const UserManagerHarness& manager, const QString& unit) {
  const auto r = manager.systemctl({QStringLiteral("show"), QStringLiteral("--property=LoadState,ActiveState,UnitFileState"),
                                    QStringLiteral("--"), unit});
  QHash<QString, QString> out;
  for (const QByteArray& line : r.out.split('\n')) {
    const qsizetype eq = line.indexOf('=');
    // Splitting at the first "=" leaves later ones in the value, and the empty piece after the
    // last newline is dropped.
    if (eq > 0) out.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
  }
  return out;
}

// "active enabled", "inactive disabled", "- not-found": the unit's state in two words.
QString stateOf(const UserManagerHarness& manager, const QString& unit) {
  const auto s = show(manager, unit);
  // Has to come first: systemd also reports an ActiveState, inactive, for a unit it cannot find.
  if (s.value(QStringLiteral("LoadState")) == QLatin1String("not-found")) return QStringLiteral("- not-found");
  return s.value(QStringLiteral("ActiveState")) + QLatin1Char(' ') + s.value(QStringLiteral("UnitFileState"));
}

// The listed item of that label, with the manager's live state.
std::optional<LaunchItem> listed(const QString& label) {
  const QList<LaunchItem> definitions = LaunchItemScanner::definitions();
  // Every call scans again, so an item returned earlier is a snapshot and does not follow later
  // actions.
  const QList<LaunchItem> items = LaunchItemScanner::merge(definitions, LaunchItemScanner::liveState(definitions));
  for (const LaunchItem& item : items)
    if (item.label == label) return item;
  return std::nullopt;
}

// Uses lstat so that a symbolic link in the Trash counts even when its target is gone. The name
// must match exactly.
bool inTrash(const QString& name) {
  struct stat st {};
  return ::lstat(QFile::encodeName(Trash::filesDirectory(Trash::userTrash()) + QLatin1Char('/') + name).constData(),
                 &st) == 0;
}

// One action and what must hold after it. The constructor lets the table leave out the last two
// members.
struct Step {
  Step(A a, K k, QList<std::pair<QString, QString>> s, QStringList t = {}, QString m = {})
      : action(a), outcome(k), states(std::move(s)), trashed(std::move(t)), messageContains(std::move(m)) {}
  A action;
  K outcome;
  // unit → "ActiveState UnitFileState" afterwards
  QList<std::pair<QString, QString>> states;
  // An empty list checks nothing; it does not claim that the Trash is empty.
  QStringList trashed;       // names now in the Trash
  // Left empty, the message is not looked at.
  QString messageContains;   // a part of the outcome's message
};

// setUp runs once, then the steps run in order, each starting from the state the one before it
// left. The label names the item acted on, while a step may also check other units, such as the
// timer that triggers it.
struct UnitCase {
  const char* what;
  QString label;
  std::function<void(const UserManagerHarness&)> setUp;
  QList<Step> steps;
};

// Without an [Install] section systemd has nothing to enable and reports the unit as static, so
// cases that expect "enabled" add this to a unit.
const QByteArray kInstall = "[Install]\nWantedBy=default.target\n";

TEST(LaunchActionsManager, UnitsAndWhatTriggersThem) {
  QUORVANE_START_USER_MANAGER_OR_SKIP(manager);
  QTemporaryDir machine;
  const ManagerEnvironment environment(*manager, machine.path());
  const QString data = manager->dataHome() + QStringLiteral("/systemd/user");
  ASSERT_TRUE(QDir().mkpath(data));
  // The assertion leaves only this lambda, not the test that calls it.
  const auto writeData = [&](const QString& name, const QByteArray& text) {
    QFile f(data + QLatin1Char('/') + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  };
  const QString pair = QStringLiteral("active enabled");
  // All cases share one manager and some leave their units behind, so each case uses unit names of
  // its own.
  const QList<UnitCase> cases{
      {"a simple service", "simple.service",
       [&](const UserManagerHarness& m) { m.writeUnit("simple.service", "[Service]\nExecStart=/bin/sleep 1000\n" + kInstall); },
       {{A::load, K::succeeded, {{"simple.service", pair}}},
        {A::unload, K::succeeded, {{"simple.service", "inactive disabled"}}},
        {A::remove, K::succeeded, {{"simple.service", "- not-found"}}, {"simple.service"}}}},
      {"a oneshot service", "once.service",
       [&](const UserManagerHarness& m) {
         // The program ends at once and nothing keeps the unit active, so a successful load reads
         // "inactive enabled" rather than "active enabled".
         m.writeUnit("once.service", "[Service]\nType=oneshot\nExecStart=/bin/true\n" + kInstall);
       },
       {{A::load, K::succeeded, {{"once.service", "inactive enabled"}}},
        {A::unload, K::succeeded, {{"once.service", "inactive disabled"}}}}},
      {"a timer-driven service: its timer stops, is disabled and goes with it", "timed.service",
       [&](const UserManagerHarness& m) {
         // Static, for want of an [Install] section: its timer is what gets enabled and disabled
         // in its place.
         m.writeUnit("timed.service", "[Service]\nType=oneshot\nExecStart=/bin/true\n");
         // The first run is an hour away, so the service stays inactive during the test. Loading
         // is expected to start the timer and not the service.
         m.writeUnit("timed.timer", "[Timer]\nOnUnitActiveSec=1h\nOnActiveSec=1h\n[Install]\nWantedBy=timers.target\n");
         m.reload();
         // Enabled and running beforehand, so that the first step, an unload, has something to
         // stop.
         m.systemctl({"enable", "--now", "timed.timer"});
       },
       {{A::unload, K::succeeded, {{"timed.timer", "inactive disabled"}}},
        {A::load, K::succeeded, {{"timed.timer", pair}, {"timed.service", "inactive static"}}},
        {A::remove, K::succeeded, {{"timed.timer", "- not-found"}, {"timed.service", "- not-found"}},
         {"timed.service", "timed.timer"}}}},
      {"a socket-activated service", "sock.service",
       [&](const UserManagerHarness& m) {
         m.writeUnit("sock.service", "[Service]\nExecStart=/bin/sleep 1000\n");
         // The %t stands for the user's runtime directory. Unlike the timer case, loading is
         // expected to leave both the socket and its service active.
         m.writeUnit("sock.socket", "[Socket]\nListenStream=%t/sock.sock\n[Install]\nWantedBy=sockets.target\n");
         m.reload();
         m.systemctl({"enable", "--now", "sock.socket"});
       },
       {{A::unload, K::succeeded, {{"sock.socket", "inactive disabled"}}},
        {A::load, K::succeeded, {{"sock.socket", pair}, {"sock.service", "active static"}}},
        {A::remove, K::succeeded, {{"sock.socket", "- not-found"}, {"sock.service", "- not-found"}},
         {"sock.service", "sock.socket"}}}},
      {"a masked unit: never removed (that would unmask it), started by unmasking", "masked.service",
       [&](const UserManagerHarness& m) {
         // Masking links the unit's name to /dev/null in the configuration folder, which systemctl
         // refuses to do over a real file there. The unit therefore lives in the data folder.
         writeData("masked.service", "[Service]\nExecStart=/bin/sleep 1000\n" + kInstall);
         m.reload();
         // The remove step runs first and must leave the mask as it was; the load after it then
         // has a masked unit to unmask, enable and start.
         m.systemctl({"mask", "masked.service"});
       },
       {{A::remove, K::failed, {{"masked.service", "inactive masked"}}, {}, "masked"},
        {A::load, K::succeeded, {{"masked.service", pair}}}}},
      {"a static unit: started, and systemctl's word that nothing enables it reaches the user", "static.service",
       [&](const UserManagerHarness& m) { m.writeUnit("static.service", "[Service]\nExecStart=/bin/sleep 1000\n"); },
       {{A::load, K::succeeded, {{"static.service", "active static"}}, {}, "no installation config"},
        {A::unload, K::succeeded, {{"static.service", "inactive static"}}}}},
      {"a linked unit: disabling removes the link and the result says so", "linked.service",
       [&](const UserManagerHarness& m) {
         // This folder is outside systemd's search path, so the unit is known only through the
         // link made below.
         QDir().mkpath(m.home() + "/elsewhere");
         QFile f(m.home() + "/elsewhere/linked.service");
         f.open(QIODevice::WriteOnly);
         f.write("[Service]\nExecStart=/bin/sleep 1000\n" + kInstall);
         // Closing writes out the buffered text before systemctl reads the file.
         f.close();
         m.systemctl({"link", m.home() + "/elsewhere/linked.service"});
         // Running but never enabled: the remove has to stop the unit as well as take the link
         // away.
         m.systemctl({"start", "linked.service"});
       },
       {{A::remove, K::succeeded, {{"linked.service", "- not-found"}}, {}, "removed the link"}}},
      {"a unit with drop-ins: they go to the Trash with it", "dropped.service",
       [&](const UserManagerHarness& m) {
         m.writeUnit("dropped.service", "[Service]\nExecStart=/bin/sleep 1000\n" + kInstall);
         // systemd merges the .conf files of a folder named after the unit with ".d" added. The
         // whole folder is expected in the Trash as one entry.
         m.writeUnit("dropped.service.d/override.conf", "[Service]\nEnvironment=A=1\n");
       },
       {{A::load, K::succeeded, {{"dropped.service", pair}}},
        {A::remove, K::succeeded, {{"dropped.service", "- not-found"}}, {"dropped.service", "dropped.service.d"}}}},
  };
  for (const UnitCase& c : cases) {
    SCOPED_TRACE(c.what);
    c.setUp(*manager);
    // The manager does not see the files that setUp wrote until it reloads.
    ASSERT_TRUE(manager->reload());
    for (const Step& step : c.steps) {
      SCOPED_TRACE(toRaw(step.action).toStdString());
      // Looked up anew for each step, because the action before changed the live state. A remove
      // that succeeds must therefore be a case's last step: after it there is no item left to
      // find.
      const auto item = listed(c.label);
      ASSERT_TRUE(item) << "not listed";
      // Removal has a function of its own; the other actions share one.
      const PrivilegedResult result = step.action == A::remove ? LaunchItemActions::removeUnprivileged(*item)
                                                               : LaunchItemActions::runUnprivileged(step.action, *item);
      EXPECT_EQ(result.kind, step.outcome) << result.message.toStdString();
      // Checked for successes too: a static unit starts, yet the message must still pass on
      // systemctl's remark.
      if (!step.messageContains.isEmpty()) {
        EXPECT_TRUE(result.message.contains(step.messageContains)) << result.message.toStdString();
      }
      for (const auto& [unit, state] : step.states) EXPECT_EQ(stateOf(*manager, unit), state) << unit.toStdString();
      for (const QString& name : step.trashed) EXPECT_TRUE(inTrash(name)) << name.toStdString();
    }
  }

  // A template itself is refused with the reason; its instance is a unit like any other.
  ASSERT_TRUE(manager->writeUnit("tpl@.service", "[Service]\nExecStart=/bin/sleep 10%i\n" + kInstall));
  ASSERT_TRUE(manager->reload());
  const auto templ = listed(QStringLiteral("tpl@.service"));
  ASSERT_TRUE(templ);
  // A template has no instance name to run with, so the action must fail with a reason and not try
  // to start it.
  const auto refused = LaunchItemActions::runUnprivileged(A::load, *templ);
  EXPECT_EQ(refused.kind, K::failed);
  EXPECT_TRUE(refused.message.contains(QStringLiteral("template"))) << refused.message.toStdString();
  LaunchItem instance = *templ;
  instance.label = QStringLiteral("tpl@5.service");
  EXPECT_EQ(LaunchItemActions::runUnprivileged(A::load, instance).kind, K::succeeded);
  EXPECT_EQ(stateOf(*manager, instance.label), QStringLiteral("active enabled"));
  EXPECT_EQ(LaunchItemActions::runUnprivileged(A::unload, instance).kind, K::succeeded);
  EXPECT_EQ(stateOf(*manager, instance.label), QStringLiteral("inactive disabled"));
  // Disabling the instance must leave the template's file alone.
  EXPECT_TRUE(QFileInfo::exists(templ->plistPath));
}

// A unit folder on another file system than the Trash: the unit and its drop-in folder are copied,
// then deleted.
TEST(LaunchActionsManager, RemovalAcrossFileSystems) {
  QUORVANE_START_USER_MANAGER_OR_SKIP(manager);
  struct stat home {
  }, shm{};
  // Different device numbers mean that a plain rename between the two places fails, which is what
  // forces the copy. On one file system the test would show nothing, so it is skipped.
  if (::stat(QFile::encodeName(manager->home()).constData(), &home) != 0 || ::stat("/dev/shm", &shm) != 0 ||
      home.st_dev == shm.st_dev)
    GTEST_SKIP() << "/dev/shm is not another file system here";
  QTemporaryDir machine;
  const ManagerEnvironment environment(*manager, machine.path());
  QTemporaryDir otherData(QStringLiteral("/dev/shm/quorvane-XXXXXX"));
  ASSERT_TRUE(otherData.isValid());
  // Changes only this process and what it starts from here on; the manager is already running with
  // its own environment.
  qputenv("XDG_DATA_HOME", QFile::encodeName(otherData.path()));  // the Trash, on /dev/shm
  ASSERT_TRUE(manager->writeUnit("far.service", "[Service]\nExecStart=/bin/sleep 1000\n" + kInstall));
  ASSERT_TRUE(manager->writeUnit("far.service.d/a.conf", "[Service]\nEnvironment=A=1\n"));
  ASSERT_TRUE(manager->reload());
  const auto item = listed(QStringLiteral("far.service"));
  ASSERT_TRUE(item);
  EXPECT_EQ(LaunchItemActions::runUnprivileged(A::load, *item).kind, K::succeeded);
  // Listed again, since the item from before the load does not show the unit as running.
  const auto removed = LaunchItemActions::removeUnprivileged(*listed(QStringLiteral("far.service")));
  EXPECT_EQ(removed.kind, K::succeeded) << removed.message.toStdString();
  EXPECT_EQ(stateOf(*manager, QStringLiteral("far.service")), QStringLiteral("- not-found"));
  // The source must be gone and the file inside the folder must have arrived, which shows that the
  // copy went into the folder.
  EXPECT_FALSE(QFileInfo::exists(manager->unitFolder() + QStringLiteral("/far.service.d")));
  EXPECT_TRUE(QFileInfo::exists(otherData.path() + QStringLiteral("/Trash/files/far.service.d/a.conf")));
  EXPECT_TRUE(QFileInfo::exists(otherData.path() + QStringLiteral("/Trash/files/far.service")));
}

// The extra text follows the Exec line directly, so it must be whole lines, each ending in a
// newline.
QByteArray entryText(const char* exec, const char* extra = "") {
  return QByteArray("[Desktop Entry]\nType=Application\nName=Entry\nExec=") + exec + "\n" + extra;
}

// A file that cannot be opened reads as empty.
QByteArray unitFileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Autostart entries as the desktop treats them: the user's entry with Hidden= turns one off, and
// the desktop's generator makes a unit of every entry it starts.
TEST(LaunchActionsManager, AutostartEntries) {
  QUORVANE_START_USER_MANAGER_OR_SKIP(manager);
  QTemporaryDir machine;
  const ManagerEnvironment environment(*manager, machine.path());
  const QString user = manager->configHome() + QStringLiteral("/autostart");
  // The temporary directory takes the place of the root, and entries below its /etc/xdg/autostart
  // are listed as machine-wide.
  const QString global = machine.path() + QStringLiteral("/etc/xdg/autostart");
  ASSERT_TRUE(QDir().mkpath(user));
  ASSERT_TRUE(QDir().mkpath(global));
  const auto write = [](const QString& path, const QByteArray& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  };
  write(user + "/mine.desktop", entryText("/bin/sleep 1001"));
  write(user + "/hidden.desktop", entryText("/bin/sleep 1002", "Hidden=true\n"));
  write(user + "/gnomeoff.desktop", entryText("/bin/sleep 1003", "X-GNOME-Autostart-enabled=false\n"));
  write(user + "/skipped.desktop", entryText("/bin/sleep 1004", "X-systemd-skip=true\n"));
  write(global + "/shared.desktop", entryText("/bin/sleep 1005"));
  // A reload also runs systemd's generators again, and that is what turns these files into units.
  ASSERT_TRUE(manager->reload());
  const QString unitOf = QStringLiteral("app-%1@autostart.service");

  // The state is the generator's: it runs an entry GNOME marked disabled, and skips X-systemd-skip.
  struct Listed {
    const char* label;
    bool startsAtLogin;
  };
  // Without the generator no entry would get a unit, and the states expected below could not come
  // about.
  if (!AutostartState::generatorInstalled()) GTEST_SKIP() << "systemd's autostart generator is not installed";
  // The two fields must be opposites: an entry that starts at login is not disabled, and the other
  // way round.
  for (const Listed& l : {Listed{"gnomeoff.desktop", true}, Listed{"skipped.desktop", false},
                          Listed{"hidden.desktop", false}, Listed{"mine.desktop", true}}) {
    const auto entry = listed(QString::fromLatin1(l.label));
    ASSERT_TRUE(entry) << l.label;
    EXPECT_EQ(entry->runAtLoad, l.startsAtLogin) << l.label;
    EXPECT_EQ(entry->isDisabled, !l.startsAtLogin) << l.label;
  }

  // A user's entry: stopping writes Hidden=true, and the generator then makes no unit of it.
  auto mine = listed(QStringLiteral("mine.desktop"));
  ASSERT_TRUE(mine);
  EXPECT_EQ(AutostartActions::run(A::load, *mine).kind, K::succeeded);
  // Only the first word is compared, because a generated unit is neither enabled nor disabled and
  // has a file state of its own.
  EXPECT_EQ(stateOf(*manager, unitOf.arg("mine")).section(' ', 0, 0), QStringLiteral("active"));
  // Fetched again so that the unload gets an item that shows the entry as running.
  mine = listed(QStringLiteral("mine.desktop"));
  EXPECT_EQ(AutostartActions::run(A::unload, *mine).kind, K::succeeded);
  // The newlines on both sides make this match a whole line and not a part of another key or
  // value.
  EXPECT_TRUE(unitFileBytes(user + "/mine.desktop").contains("\nHidden=true\n"));
  EXPECT_EQ(stateOf(*manager, unitOf.arg("mine")), QStringLiteral("- not-found"));
  // Started again: Hidden=false, the unit is back and runs.
  EXPECT_EQ(AutostartActions::run(A::load, *listed(QStringLiteral("mine.desktop"))).kind, K::succeeded);
  EXPECT_TRUE(unitFileBytes(user + "/mine.desktop").contains("\nHidden=false\n"));
  EXPECT_EQ(stateOf(*manager, unitOf.arg("mine")).section(' ', 0, 0), QStringLiteral("active"));

  // A hidden entry and one GNOME turned off are turned on and started.
  for (const char* name : {"hidden", "gnomeoff"}) {
    SCOPED_TRACE(name);
    const auto entry = listed(QString::fromLatin1(name) + QStringLiteral(".desktop"));
    ASSERT_TRUE(entry);
    const auto result = AutostartActions::run(A::load, *entry);
    EXPECT_EQ(result.kind, K::succeeded) << result.message.toStdString();
    EXPECT_EQ(stateOf(*manager, unitOf.arg(QLatin1String(name))).section(' ', 0, 0), QStringLiteral("active"));
  }
  // The generator would run this entry anyway; the key is changed so that GNOME agrees.
  EXPECT_TRUE(unitFileBytes(user + "/gnomeoff.desktop").contains("\nX-GNOME-Autostart-enabled=true\n"));

  // An entry the generator skips: starting it says why rather than "Unit not found".
  const auto skipped = AutostartActions::run(A::load, *listed(QStringLiteral("skipped.desktop")));
  EXPECT_EQ(skipped.kind, K::failed);
  EXPECT_TRUE(skipped.message.contains(QStringLiteral("X-systemd-skip=true"))) << skipped.message.toStdString();

  // A machine-wide entry is turned off by the user's copy with Hidden=true; the original stays.
  const auto shared = listed(QStringLiteral("shared.desktop"));
  ASSERT_TRUE(shared);
  // Makes sure the machine-wide file is the one listed, before a user's copy of the same name
  // exists.
  ASSERT_EQ(shared->scope, LaunchItemScope::global);
  EXPECT_EQ(AutostartActions::run(A::unload, *shared).kind, K::succeeded);
  EXPECT_TRUE(unitFileBytes(user + "/shared.desktop").contains("\nHidden=true\n"));
  EXPECT_FALSE(unitFileBytes(global + "/shared.desktop").contains("Hidden"));
  const auto overridden = listed(QStringLiteral("shared.desktop"));
  ASSERT_TRUE(overridden);
  // A user's file takes the place of a machine-wide one with the same name, so the same label now
  // leads to the copy.
  EXPECT_EQ(overridden->scope, LaunchItemScope::user);

  // Removing an entry moves it to the Trash and reloads: its unit goes.
  EXPECT_EQ(AutostartActions::remove(*listed(QStringLiteral("hidden.desktop"))).kind, K::succeeded);
  EXPECT_TRUE(inTrash(QStringLiteral("hidden.desktop")));
  EXPECT_EQ(stateOf(*manager, unitOf.arg("hidden")), QStringLiteral("- not-found"));
}

// On a desktop that starts autostart entries itself, the program runs in a scope or a service the
// desktop asked the manager for: the entry reads running, and stopping it stops that unit.
TEST(LaunchActionsManager, AnEntryTheDesktopStartedItself) {
  QUORVANE_START_USER_MANAGER_OR_SKIP(manager);
  QTemporaryDir machine;
  const ManagerEnvironment environment(*manager, machine.path());
  const QString user = manager->configHome() + QStringLiteral("/autostart");
  ASSERT_TRUE(QDir().mkpath(user));
  // The running program is found by its control group's unit name among all of the account's
  // processes; another copy of this test (a second suite beside this one) runs units of its own
  // under another manager, so the names carry this process's pid.
  const QString tag = QString::number(QCoreApplication::applicationPid());
  const QString scoped = QStringLiteral("scoped") + tag, serviced = QStringLiteral("serviced") + tag;
  for (const QString& name : {scoped, serviced}) {
    QFile f(user + QLatin1Char('/') + name + QStringLiteral(".desktop"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Keeps the generator from making a unit, so that only the scope and the service started below
    // can make these entries read as running.
    f.write(entryText("/bin/sleep 1006", "X-systemd-skip=true\n"));
  }
  ASSERT_TRUE(manager->reload());
  // The entry's name inside the unit's name is what ties the two together, here between a prefix
  // and a suffix.
  const QString scopeUnit = QStringLiteral("app-gnome-%1-4242.scope").arg(scoped);
  const QString serviceUnit = QStringLiteral("app-%1@0f3e.service").arg(serviced);
  // As GNOME does: a scope made for the program it starts.
  QProcess scope;
  // With the manager's environment systemd-run reaches the test's manager and not the one of the
  // login session.
  scope.setProcessEnvironment(manager->environment());
  // With --scope, systemd-run becomes the program itself. It keeps running, so it is started
  // without waiting, and its process id is that of the sleep.
  scope.start(QStringLiteral("systemd-run"), {QStringLiteral("--user"), QStringLiteral("--scope"),
                                              QStringLiteral("--unit=") + scopeUnit, QStringLiteral("--"),
                                              QStringLiteral("/bin/sleep"), QStringLiteral("1006")});
  ASSERT_TRUE(scope.waitForStarted(30000));
  // As KDE does: a service made for it.
  const auto service = manager->run(QStringLiteral("systemd-run"),
                                    {QStringLiteral("--user"), QStringLiteral("--unit=") + serviceUnit,
                                     QStringLiteral("--"), QStringLiteral("/bin/sleep"), QStringLiteral("1007")});
  // Without --scope, systemd-run returns once the service is started, and the program is a child
  // of the manager.
  ASSERT_EQ(service.exitCode, 0) << service.err.toStdString();
  // That systemd-run has started does not mean its scope exists yet, so both units are awaited
  // before the entries are listed.
  ASSERT_TRUE(testsupport::waitUntil([&] {
    return stateOf(*manager, scopeUnit).startsWith(QLatin1String("active")) &&
           stateOf(*manager, serviceUnit).startsWith(QLatin1String("active"));
  }));
  // The service's program is not a child of this process, so its pid comes from the manager; -P
  // prints the bare value.
  const qint64 servicePid = manager->systemctl({QStringLiteral("show"), QStringLiteral("-P"), QStringLiteral("MainPID"),
                                                QStringLiteral("--"), serviceUnit})
                                .out.trimmed()
                                .toLongLong();
  const struct {
    QString label;
    QString unit;
    qint64 pid;
  } cases[] = {{scoped + QStringLiteral(".desktop"), scopeUnit, scope.processId()},
               {serviced + QStringLiteral(".desktop"), serviceUnit, servicePid}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label.toStdString());
    const auto entry = listed(c.label);
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->isLoaded);
    // A missing pid counts as 0 and so does not match a running program.
    EXPECT_EQ(entry->pid.value_or(0), c.pid);
    EXPECT_EQ(entry->stateText(), QStringLiteral("running (pid %1)").arg(c.pid));
    const auto stopped = AutostartActions::run(A::unload, *entry);
    EXPECT_EQ(stopped.kind, K::succeeded) << stopped.message.toStdString();
    // Only "not active" is required, because a unit made by systemd-run may vanish altogether once
    // it has stopped.
    EXPECT_FALSE(stateOf(*manager, c.unit).startsWith(QLatin1String("active"))) << stateOf(*manager, c.unit).toStdString();
    // Stopping must also turn the entry off for the next login, although no generated unit was
    // involved.
    EXPECT_TRUE(unitFileBytes(user + QLatin1Char('/') + c.label).contains("\nHidden=true\n"));
    const auto after = listed(c.label);
    ASSERT_TRUE(after);
    EXPECT_FALSE(after->isLoaded);
  }
  // Stopping the scope ended this process; waiting collects it before the QProcess is destroyed,
  // which would otherwise kill a program still running.
  scope.waitForFinished(30000);
}

}  // namespace
