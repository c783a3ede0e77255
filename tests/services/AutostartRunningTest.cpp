// Autostart entries the desktop started itself: found by their control group, and why nothing
// starts an entry or a unit.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

#include "services/AutostartState.h"
#include "services/DesktopApps.h"
#include "services/LaunchStartReason.h"

namespace {

// The assertions return from this helper only; after a failure the calling test goes on and its
// later checks fail. The file is closed when f goes out of scope, so the bytes are on disk before
// anything reads them.
void writeFile(const QString& path, const QByteArray& bytes) {
  ASSERT_TRUE(QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/')))));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

TEST(DesktopApps, ProgramsAreFoundByTheirControlGroup) {
  QTemporaryDir root;
  // The canned root takes the place of /, so this folder is read as /proc.
  const QString proc = root.filePath(QStringLiteral("proc"));
  const QByteArray user = "0::/user.slice/user-1000.slice/user@1000.service/app.slice/";
  // The key is the unit name without "app-", the launcher, the closing number or @ part and the
  // suffix, with escapes undone: app-gnome-notes\x2dreminder-4242.scope gives notes-reminder.
  // Process 160 has its unit in the name=systemd line of the older hierarchy while its 0:: line is
  // just "/", so both lines have to be considered. The last entry passes its length of 9 because
  // the text starts with null bytes and would otherwise be cut to nothing.
  const struct {
    int pid;
    QByteArray cgroup;
  } processes[] = {
      {100, user + "app-gnome-notes\\x2dreminder-4242.scope\n"},
      {101, user + "app-gnome-notes\\x2dreminder-4242.scope\n"},  // a child: the first is the program
      {120, user + "app-org.kde.krunner@0f3e2a.service\n"},
      {130, user + "app-indexer@autostart.service\n"},
      {140, "0::/user.slice/user-1000.slice/session-2.scope\n"},
      {150, user + "backup.service\n"},
      {160, "1:name=systemd:/user.slice/user-1000.slice/user@1000.service/app.slice/app-xfce-v1app-77.scope\n0::/\n"},
      {170, user + "app-gnome-" + QByteArray(4000, 'x') + "-1.scope\n"},
      {180, QByteArray("\0\0garbage", 9)},
  };
  for (const auto& p : processes) writeFile(proc + QStringLiteral("/%1/cgroup").arg(p.pid), p.cgroup);
  // An ended program its parent has not reaped still names its scope: it does not run.
  writeFile(proc + QStringLiteral("/95/cgroup"), user + "app-gnome-ended-9.scope\n");
  // The Z after the name is the process state, a zombie. The processes above have no stat file and
  // still count, so a missing one is not read as an ended program.
  writeFile(proc + QStringLiteral("/95/stat"),
            "95 (ended) Z 1 95 95 0 -1 4194304 10 0 0 0 250 150 0 0 30 10 4 0 9000 5000000 100 0 0 0 0 0 0\n");
  // No file here states a uid; the processes pass as this account's because the test created the
  // files. That is why the same tree is empty for uid + 1 further down.
  const auto found = DesktopApps::running(KernelRoot::canned(root.path()), static_cast<quint32>(::getuid()));
  EXPECT_EQ(found.value(QStringLiteral("notes-reminder")),
            (DesktopApps::Running{QStringLiteral("app-gnome-notes\\x2dreminder-4242.scope"), 100}));
  EXPECT_EQ(found.value(QStringLiteral("org.kde.krunner")).pid, 120);
  EXPECT_EQ(found.value(QStringLiteral("indexer")).unit, QStringLiteral("app-indexer@autostart.service"));
  EXPECT_EQ(found.value(QStringLiteral("v1app")).pid, 160);
  // Ten processes make five programs: 100 and 101 share a unit, while 95, 140, 150 and 180 drop
  // out.
  EXPECT_EQ(found.size(), 5);  // the long one too; no session, plain service or garbage
  // Another account's processes are not the user's programs.
  EXPECT_TRUE(DesktopApps::running(KernelRoot::canned(root.path()), static_cast<quint32>(::getuid()) + 1).isEmpty());
  EXPECT_TRUE(DesktopApps::running(KernelRoot::canned(root.filePath(QStringLiteral("none"))), 0).isEmpty());
}

// With the manager's own group, its tree is read instead of every process: what runs there is what is found.
TEST(DesktopApps, ProgramsAreFoundInTheManagersTree) {
  // Two sources are built that disagree on purpose: the cgroup tree names the units, while /proc
  // places the same processes elsewhere. A result therefore shows which of the two was read.
  QTemporaryDir root;
  const QString proc = root.filePath(QStringLiteral("proc"));
  const QString group = QStringLiteral("/user.slice/user-1000.slice/user@1000.service");
  const QString manager = root.filePath(QStringLiteral("sys/fs/cgroup")) + group;
  writeFile(manager + QStringLiteral("/cgroup.procs"), "");
  // Each row becomes a cgroup.procs file. In the first the pids stand as 101, 100, so the lowest
  // must be picked and not the first. The delegated unit has no process of its own, but payload is
  // no unit name, so 200 counts as its program; inner.scope is a unit, so 210 is not credited to
  // app-outer. The huge file is 307200 bytes of digits with no line end and must yield no pid.
  const struct {
    const char* folder;  // below the manager's group
    QByteArray procs;
  } units[] = {
      {"app.slice/app-gnome-notes\\x2dreminder-4242.scope", "101\n100\n"},  // the lowest pid is the program
      {"app.slice/app-org.kde.krunner@0f3e2a.service", "120\n"},
      {"app.slice/app-indexer@autostart.service", "0\n130\n"},  // 0: a process of another pid namespace
      {"app.slice/app-gnome.slice/app-gnome-deep-7.scope", "170\n"},  // slices nest
      {"session.slice/app-gnome-\u202Eevil-1.scope", "180\n"},
      {"app.slice/backup.service", "150\n"},                  // no entry's unit
      {"app.slice/app-gnome-ended-9.scope", "95\n"},          // only a zombie left
      {"app.slice/app-gnome-empty-3.scope", ""},
      {"app.slice/app-gnome-gone-5.scope", "555\n"},          // its process ended meanwhile
      {"init.scope/app-gnome-inner-1.scope", "190\n"},        // not a unit of the manager's
      {"app.slice/app-gnome-huge-2.scope", QByteArray(300 << 10, '9')},
      {"app.slice/app-delegated@x.service", ""},               // its processes in a group it made
      {"app.slice/app-delegated@x.service/payload", "200\n"},
      {"app.slice/app-outer@x.service", ""},                   // only a unit of its own below it
      {"app.slice/app-outer@x.service/inner.scope", "210\n"},
  };
  for (const auto& u : units) writeFile(manager + QLatin1Char('/') + QString::fromUtf8(u.folder) + QStringLiteral("/cgroup.procs"), u.procs);
  // A listed pid counts only if /proc still knows it. 555 is left out here, which makes
  // app-gnome-gone a unit whose process has ended.
  for (const int pid : {100, 101, 120, 130, 150, 170, 180, 190, 95, 200, 210})
    writeFile(proc + QStringLiteral("/%1/cgroup").arg(pid), "0::/elsewhere\n");
  writeFile(proc + QStringLiteral("/95/stat"),
            "95 (ended) Z 1 95 95 0 -1 4194304 10 0 0 0 250 150 0 0 30 10 4 0 9000 5000000 100 0 0 0 0 0 0\n");
  // A link to a unit's folder is no unit of the manager's.
  writeFile(root.filePath(QStringLiteral("outside/cgroup.procs")), "100\n");
  // The folder behind the link lists 100, a live process, so only turning down the link itself
  // keeps "link" out of the result.
  ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("outside")), manager + QStringLiteral("/app.slice/app-gnome-link-3.scope")));
  // What /proc says of a process is not asked: the tree is the manager's answer.
  writeFile(proc + QStringLiteral("/300/cgroup"), "0::" + group.toUtf8() + "/app.slice/app-gnome-other-1.scope\n");

  const quint32 uid = static_cast<quint32>(::getuid());
  const auto found = DesktopApps::running(KernelRoot::canned(root.path()), uid, group);
  EXPECT_EQ(found.value(QStringLiteral("notes-reminder")),
            (DesktopApps::Running{QStringLiteral("app-gnome-notes\\x2dreminder-4242.scope"), 100}));
  EXPECT_EQ(found.value(QStringLiteral("org.kde.krunner")).pid, 120);
  EXPECT_EQ(found.value(QStringLiteral("indexer")).pid, 130);
  EXPECT_EQ(found.value(QStringLiteral("deep")).unit, QStringLiteral("app-gnome-deep-7.scope"));
  // The direction override character stays in the key as it is; whoever shows the name has to deal
  // with it.
  EXPECT_EQ(found.value(QStringLiteral("\u202Eevil")).pid, 180);
  EXPECT_EQ(found.value(QStringLiteral("delegated")).pid, 200);
  // The six are notes-reminder, org.kde.krunner, indexer, deep, the one with the override
  // character, and delegated. On failure the keys are printed, so an extra one can be named.
  EXPECT_EQ(found.size(), 6) << found.keys().join(QLatin1Char(' ')).toStdString();
  EXPECT_TRUE(DesktopApps::running(KernelRoot::canned(root.path()), uid + 1, group).isEmpty());

  // A group the hierarchy does not hold, or one that climbs out of it: every process is read instead.
  for (const QString& elsewhere : {QStringLiteral("/other.slice/user@1000.service"), group + QStringLiteral("/../..")}) {
    const auto fallback = DesktopApps::running(KernelRoot::canned(root.path()), uid, elsewhere);
    // Process 300 is the one whose /proc entry names an app unit, so "other" as the sole key
    // proves that the processes were read one by one.
    EXPECT_EQ(fallback.keys(), QList<QString>{QStringLiteral("other")}) << elsewhere.toStdString();
  }
}

TEST(DesktopApps, AnEntryTheDesktopRunsReadsRunning) {
  LaunchItem entry;
  entry.label = QStringLiteral("notes-reminder.desktop");
  entry.loadState = QStringLiteral("not-found");  // the generator made no unit of it
  entry.activeState = QStringLiteral("inactive");
  // Keyed by the entry's name without .desktop, which is how the label has to be cut before the
  // lookup.
  const QHash<QString, DesktopApps::Running> apps{
      {QStringLiteral("notes-reminder"), {QStringLiteral("app-gnome-notes\\x2dreminder-4242.scope"), 4242}}};
  // The match overrides the inactive state above: the entry turns loaded and takes over the pid
  // 4242, and the state text and status follow from that.
  const LaunchItem running = AutostartState::withRunningApp(entry, apps);
  EXPECT_TRUE(running.isLoaded);
  EXPECT_EQ(running.pid, 4242);
  EXPECT_EQ(running.stateText(), QStringLiteral("running (pid 4242)"));
  EXPECT_EQ(running.status(), LaunchItemStatus::running);
  // Not its program, a unit, or one its own unit already runs: unchanged.
  LaunchItem other = entry;
  other.label = QStringLiteral("notes.desktop");
  EXPECT_EQ(AutostartState::withRunningApp(other, apps), other);
  // The name before the suffix would match the key, so this shows that the suffix is checked and a
  // .service is never taken for an entry.
  LaunchItem unit = entry;
  unit.label = QStringLiteral("notes-reminder.service");
  EXPECT_EQ(AutostartState::withRunningApp(unit, apps), unit);
  // Already loaded with pid 7, which must survive: what its own unit reports goes before the 4242
  // of the table.
  LaunchItem generated = entry;
  generated.isLoaded = true;
  generated.pid = 7;
  EXPECT_EQ(AutostartState::withRunningApp(generated, apps), generated);
}

TEST(LaunchStartReason, EntriesSayWhyNothingStartsThem) {
  const QByteArray head = "[Desktop Entry]\nType=Application\nName=N\nExec=/bin/true\n";
  const QStringList gnome{QStringLiteral("GNOME")};
  struct Case {
    const char* what;
    QByteArray text;
    // Whether systemd's generator makes units of the entries. X-systemd-skip is a reason only when
    // it does, while Hidden=true and a missing TryExec program count either way.
    bool generator;
    std::optional<QString> reason;
  };
  // An empty reason means that nothing keeps the entry from starting. The closing semicolon of a
  // list is dropped in the message, so "KDE;XFCE;" reads KDE;XFCE, and the values are quoted as
  // plain text, markup included.
  const QList<Case> cases{
      {"plain", head, true, std::nullopt},
      {"plain, no generator", head, false, std::nullopt},
      {"skipped", head + "X-systemd-skip=true\n", true,
       QStringLiteral("X-systemd-skip=true: the desktop session starts it, not systemd.")},
      {"skipped, but the desktop starts entries itself", head + "X-systemd-skip=true\n", false, std::nullopt},
      {"a TryExec that is not there", head + "TryExec=/nonexistent/quorvane-tool\n", true,
       QStringLiteral("TryExec=/nonexistent/quorvane-tool is not installed.")},
      {"the same without the generator", head + "TryExec=/nonexistent/quorvane-tool\n", false,
       QStringLiteral("TryExec=/nonexistent/quorvane-tool is not installed.")},
      {"a link", "[Desktop Entry]\nType=Link\nURL=https://example.org\n", true,
       QStringLiteral("Type=Link is not an application.")},
      {"hidden", head + "Hidden=true\n", true, QStringLiteral("Hidden=true turns it off.")},
      {"hidden, no generator", head + "Hidden=true\n", false, QStringLiteral("Hidden=true turns it off.")},
      {"a phase GNOME starts itself", head + "X-GNOME-Autostart-Phase=Initialization\n", true,
       QStringLiteral("X-GNOME-Autostart-Phase=Initialization: the GNOME session starts it itself.")},
      {"turned off for GNOME, no generator", head + "X-GNOME-Autostart-enabled=false\n", false,
       QStringLiteral("X-GNOME-Autostart-enabled=false turns it off.")},
      {"another desktop's", head + "OnlyShowIn=KDE;XFCE;\n", true,
       QStringLiteral("OnlyShowIn=KDE;XFCE leaves this desktop out (this desktop is GNOME).")},
      {"not on this desktop", head + "NotShowIn=GNOME;\n", false,
       QStringLiteral("NotShowIn=GNOME leaves this desktop out.")},
      {"this desktop's", head + "OnlyShowIn=GNOME;\n", true, std::nullopt},
      {"markup and bidi stay text", head + "OnlyShowIn=<b>\u202eKDE;\n", true,
       QStringLiteral("OnlyShowIn=<b>\u202eKDE leaves this desktop out (this desktop is GNOME).")},
  };
  for (const Case& c : cases) {
    const DesktopEntryText entry = DesktopEntryText::parse(QString::fromUtf8(c.text));
    EXPECT_EQ(LaunchStartReason::ofEntry(entry, c.generator, gnome), c.reason) << c.what;
  }
  // With no desktop known, OnlyShowIn still leaves the entry out, since no name can match, and the
  // bracket says so in place of naming a desktop.
  EXPECT_EQ(LaunchStartReason::ofEntry(DesktopEntryText::parse(QString::fromUtf8(head + "OnlyShowIn=KDE;\n")), true, {}),
            QStringLiteral("OnlyShowIn=KDE leaves this desktop out (no desktop is named in XDG_CURRENT_DESKTOP)."));
}

TEST(LaunchStartReason, AStaticUnitNothingWants) {
  // Every property that could pull the unit in is present but empty. That is an answer, unlike the
  // empty string at the end, which gives no ground for a reason.
  const QString none = QStringLiteral("WantedBy=\nRequiredBy=\nUpheldBy=\nBoundBy=\nTriggeredBy=\nOnFailureOf=\n");
  EXPECT_TRUE(LaunchStartReason::ofStaticUnit(none).has_value());
  // Only the opening words are compared, so the rest of the sentence may be reworded freely.
  EXPECT_TRUE(LaunchStartReason::ofStaticUnit(none)->startsWith(QStringLiteral("A static unit")));
  // One filled property is enough to withdraw the reason, even after an empty line of the same
  // name.
  EXPECT_EQ(LaunchStartReason::ofStaticUnit(none + QStringLiteral("WantedBy=graphical-session.target\n")), std::nullopt);
  EXPECT_EQ(LaunchStartReason::ofStaticUnit(QStringLiteral("TriggeredBy=backup.timer\n")), std::nullopt);
  EXPECT_EQ(LaunchStartReason::ofStaticUnit(QString()), std::nullopt);  // no answer: nothing said
}

}  // namespace
