// A real user manager that stops answering (SIGSTOP): every listing and lookup ends within its short limit, says
// so, and keeps what it knew marked as old; once it goes on, it is asked again.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <unistd.h>

#include "platform/SystemdManager.h"
#include "services/LaunchItemScanner.h"
#include "services/LaunchJobLookup.h"
#include "services/LaunchManagerWatch.h"
#include "services/LaunchOriginResolver.h"
#include "support/ManagerEnvironment.h"
#include "support/StoppedProcess.h"
#include "support/TestSupport.h"
#include "support/UserManagerHarness.h"

namespace {

qint64 mainPid(const UserManagerHarness& manager, const QString& unit) {
  return manager.systemctl({QStringLiteral("show"), QStringLiteral("-P"), QStringLiteral("MainPID"), QStringLiteral("--"), unit})
      .out.trimmed()
      .toLongLong();
}

bool underUserManager(qint64 pid) {
  QFile cgroup(QStringLiteral("/proc/%1/cgroup").arg(pid));
  if (!cgroup.open(QIODevice::ReadOnly)) return false;
  const auto group = LaunchOriginResolver::parseControlGroup(QString::fromUtf8(cgroup.readAll()));
  return group && group->userManager;
}

TEST(StalledManager, ListingsAndLookupsEndAndSaySo) {
  QUORVANE_START_USER_MANAGER_OR_SKIP(manager);
  QTemporaryDir machine;
  for (const bool bus : {true, false}) {
    if (bus && manager->busAddress().isEmpty()) continue;
    SCOPED_TRACE(bus ? "over the user bus" : "over the private socket");
    ManagerEnvironment environment(*manager, machine.path(), true);
    if (!bus) qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    const QString unit = bus ? QStringLiteral("stall-bus.service") : QStringLiteral("stall-peer.service");
    ASSERT_TRUE(manager->writeUnit(unit, "[Service]\nExecStart=/bin/sleep 600\n"));
    ASSERT_TRUE(manager->reload());
    ASSERT_EQ(manager->systemctl({QStringLiteral("start"), unit}).exitCode, 0);
    const qint64 pid = mainPid(*manager, unit);
    ASSERT_GT(pid, 0);
    if (!underUserManager(pid)) GTEST_SKIP() << "the unit's process is not under a user@ control group here";

    const QList<LaunchItem> items = LaunchItemScanner::definitions();
    const LaunchItemScanner::LiveState before = LaunchItemScanner::liveState(items);
    ASSERT_TRUE(before.userAnswered);
    EXPECT_FALSE(before.userStalled);
    LaunchOriginResolver resolver(LaunchFolders::standard(manager->configHome(), machine.path()));
    {
      StoppedProcess stopped(manager->managerPid());
      ASSERT_TRUE(stopped.isStopped());
      LaunchItemScanner::LaunchChanges changes;
      changes.user.everything = true;
      // Twice: once over the connection it answered on, once reaching it anew.
      for (int round = 0; round < 2; ++round) {
        const LaunchItemScanner::LiveState after = LaunchItemScanner::liveState(items, before, changes);
        EXPECT_TRUE(after.userStalled);
        EXPECT_TRUE(after.userStale);
        EXPECT_TRUE(after.userAnswered);
        EXPECT_EQ(after.user.value(unit).activeState, QStringLiteral("active"));
      }
      // Without an earlier answer the states are unknown; systemctl, which would wait on it too, is not asked.
      const LaunchItemScanner::LiveState first = LaunchItemScanner::liveState(items);
      EXPECT_TRUE(first.userStalled);
      EXPECT_FALSE(first.userStale);
      EXPECT_FALSE(first.userAnswered);

      // A process's unit comes from its control group and the folders.
      const QHash<qint32, LaunchJobInfo> jobs =
          LaunchJobLookup::jobs(resolver, {{qint32(pid), static_cast<quint32>(::getuid()), std::nullopt}});
      ASSERT_TRUE(jobs.contains(qint32(pid)));
      EXPECT_EQ(jobs.value(qint32(pid)).label, unit);
      EXPECT_EQ(jobs.value(qint32(pid)).plistPath, manager->unitFolder() + QLatin1Char('/') + unit);
      EXPECT_TRUE(jobs.value(qint32(pid)).modified.has_value());
      EXPECT_TRUE(LaunchJobLookup::managerStalled());
    }
    // Going on, it is reached and answers again.
    ASSERT_TRUE(testsupport::waitUntil([&] {
      const auto again = LaunchItemScanner::liveState(items);
      return again.userAnswered && !again.userStalled && again.user.value(unit).activeState == QLatin1String("active");
    }));
  }
}

// The open view pings a manager that sends nothing: one that stops is told as stalled, and once it goes on it is
// asked in full again.
TEST(StalledManager, TheWatchTellsAManagerThatStopsAndComesBack) {
  QUORVANE_START_USER_MANAGER_OR_SKIP(manager);
  if (manager->busAddress().isEmpty()) GTEST_SKIP() << "dbus-daemon is not installed: no user bus";
  QTemporaryDir machine;
  ManagerEnvironment environment(*manager, machine.path(), true);
  LaunchManagerWatch watch({manager->unitFolder()});
  LaunchItemScanner::LaunchChanges seen;
  const auto until = [&](const std::function<bool(const LaunchItemScanner::LaunchChanges&)>& predicate) {
    return testsupport::waitUntil([&] {
      seen = watch.take();
      return predicate(seen);
    });
  };
  ASSERT_TRUE(until([](const auto& c) { return c.user.watched && c.user.everything; }));
  {
    StoppedProcess stopped(manager->managerPid());
    ASSERT_TRUE(stopped.isStopped());
    ASSERT_TRUE(until([](const auto& c) { return c.user.stalled; }));
    EXPECT_TRUE(watch.isStalled(LaunchItemKind::agent));
    EXPECT_FALSE(seen.user.quiet());
  }
  ASSERT_TRUE(until([](const auto& c) { return !c.user.stalled && c.user.everything; }));
  EXPECT_FALSE(watch.isStalled(LaunchItemKind::agent));
}

// A unit restarting every 100 ms is told at most once per interval, however many signals it sends.
TEST(StalledManager, AFlappingUnitIsToldOncePerInterval) {
  QUORVANE_START_USER_MANAGER_OR_SKIP(manager);
  if (manager->busAddress().isEmpty()) GTEST_SKIP() << "dbus-daemon is not installed: no user bus";
  QTemporaryDir machine;
  ManagerEnvironment environment(*manager, machine.path(), true);
  ASSERT_TRUE(manager->writeUnit(QStringLiteral("flap.service"),
                                 "[Unit]\nStartLimitIntervalSec=0\n[Service]\nExecStart=/bin/true\nRestart=always\n"
                                 "RestartSec=100ms\n"));
  ASSERT_TRUE(manager->reload());
  LaunchManagerWatch watch({manager->unitFolder()});
  constexpr int kInterval = 1500;
  watch.setUnitInterval(kInterval);
  QSignalSpy told(&watch, &LaunchManagerWatch::changed);
  ASSERT_TRUE(testsupport::waitUntil([&] { return watch.take().user.watched; }));
  ASSERT_EQ(manager->systemctl({QStringLiteral("start"), QStringLiteral("flap.service")}).exitCode, 0);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    told.clear();
    watch.take();
    QElapsedTimer since;
    since.start();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !told.isEmpty(); }));
    // No sooner than the interval (a timer may fire a little early); later on a busy machine is fine.
    EXPECT_GE(since.elapsed(), kInterval * 9 / 10);
    EXPECT_TRUE(watch.take().user.units.contains(QStringLiteral("flap.service")));
  }
  manager->systemctl({QStringLiteral("stop"), QStringLiteral("flap.service")});
}

}  // namespace
