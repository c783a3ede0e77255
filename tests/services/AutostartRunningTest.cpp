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

void writeFile(const QString& path, const QByteArray& bytes) {
  ASSERT_TRUE(QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/')))));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

TEST(DesktopApps, ProgramsAreFoundByTheirControlGroup) {
  QTemporaryDir root;
  const QString proc = root.filePath(QStringLiteral("proc"));
  const QByteArray user = "0::/user.slice/user-1000.slice/user@1000.service/app.slice/";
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
  writeFile(proc + QStringLiteral("/95/stat"),
            "95 (ended) Z 1 95 95 0 -1 4194304 10 0 0 0 250 150 0 0 30 10 4 0 9000 5000000 100 0 0 0 0 0 0\n");
  const auto found = DesktopApps::running(KernelRoot::canned(root.path()), static_cast<quint32>(::getuid()));
  EXPECT_EQ(found.value(QStringLiteral("notes-reminder")),
            (DesktopApps::Running{QStringLiteral("app-gnome-notes\\x2dreminder-4242.scope"), 100}));
  EXPECT_EQ(found.value(QStringLiteral("org.kde.krunner")).pid, 120);
  EXPECT_EQ(found.value(QStringLiteral("indexer")).unit, QStringLiteral("app-indexer@autostart.service"));
  EXPECT_EQ(found.value(QStringLiteral("v1app")).pid, 160);
  EXPECT_EQ(found.size(), 5);  // the long one too; no session, plain service or garbage
  // Another account's processes are not the user's programs.
  EXPECT_TRUE(DesktopApps::running(KernelRoot::canned(root.path()), static_cast<quint32>(::getuid()) + 1).isEmpty());
  EXPECT_TRUE(DesktopApps::running(KernelRoot::canned(root.filePath(QStringLiteral("none"))), 0).isEmpty());
}

TEST(DesktopApps, AnEntryTheDesktopRunsReadsRunning) {
  LaunchItem entry;
  entry.label = QStringLiteral("notes-reminder.desktop");
  entry.loadState = QStringLiteral("not-found");  // the generator made no unit of it
  entry.activeState = QStringLiteral("inactive");
  const QHash<QString, DesktopApps::Running> apps{
      {QStringLiteral("notes-reminder"), {QStringLiteral("app-gnome-notes\\x2dreminder-4242.scope"), 4242}}};
  const LaunchItem running = AutostartState::withRunningApp(entry, apps);
  EXPECT_TRUE(running.isLoaded);
  EXPECT_EQ(running.pid, 4242);
  EXPECT_EQ(running.stateText(), QStringLiteral("running (pid 4242)"));
  EXPECT_EQ(running.status(), LaunchItemStatus::running);
  // Not its program, a unit, or one its own unit already runs: unchanged.
  LaunchItem other = entry;
  other.label = QStringLiteral("notes.desktop");
  EXPECT_EQ(AutostartState::withRunningApp(other, apps), other);
  LaunchItem unit = entry;
  unit.label = QStringLiteral("notes-reminder.service");
  EXPECT_EQ(AutostartState::withRunningApp(unit, apps), unit);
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
    bool generator;
    std::optional<QString> reason;
  };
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
  EXPECT_EQ(LaunchStartReason::ofEntry(DesktopEntryText::parse(QString::fromUtf8(head + "OnlyShowIn=KDE;\n")), true, {}),
            QStringLiteral("OnlyShowIn=KDE leaves this desktop out (no desktop is named in XDG_CURRENT_DESKTOP)."));
}

TEST(LaunchStartReason, AStaticUnitNothingWants) {
  const QString none = QStringLiteral("WantedBy=\nRequiredBy=\nUpheldBy=\nBoundBy=\nTriggeredBy=\nOnFailureOf=\n");
  EXPECT_TRUE(LaunchStartReason::ofStaticUnit(none).has_value());
  EXPECT_TRUE(LaunchStartReason::ofStaticUnit(none)->startsWith(QStringLiteral("A static unit")));
  EXPECT_EQ(LaunchStartReason::ofStaticUnit(none + QStringLiteral("WantedBy=graphical-session.target\n")), std::nullopt);
  EXPECT_EQ(LaunchStartReason::ofStaticUnit(QStringLiteral("TriggeredBy=backup.timer\n")), std::nullopt);
  EXPECT_EQ(LaunchStartReason::ofStaticUnit(QString()), std::nullopt);  // no answer: nothing said
}

}  // namespace
