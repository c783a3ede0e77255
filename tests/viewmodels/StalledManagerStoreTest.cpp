// The Processes list beside a user manager that stopped answering (SIGSTOP): a refresh still ends, its new
// processes are listed, and their units come from the control groups and the folders.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "StoreFixture.h"
#include "platform/SystemdManager.h"
#include "services/LaunchJobLookup.h"
#include "support/ManagerEnvironment.h"
#include "support/StoppedProcess.h"

namespace {

using namespace storetest;

// The manager stops before anything used the bus: where the manager itself holds the bus's socket (dbus.socket), the
// bus was never started and its socket takes connections that nothing answers.
TEST(StoreStalledManager, NewProcessesAreListedAndTheirUnitsFoundFromTheFolders) {
  QUORVANE_START_USER_MANAGER_OR_SKIP(manager);
  QTemporaryDir machine;
  const ManagerEnvironment environment(*manager, machine.path(), true);
  // A unit that keeps starting processes: each refresh finds new ones whose unit it has not asked about.
  ASSERT_TRUE(manager->writeUnit(QStringLiteral("spawner.service"),
                                 "[Service]\nExecStart=/bin/sh -c 'while :; do /bin/sleep 0.3; done'\n"));
  ASSERT_TRUE(manager->reload());
  ASSERT_EQ(manager->systemctl({QStringLiteral("start"), QStringLiteral("spawner.service")}).exitCode, 0);
  const qint64 shell = manager->systemctl({QStringLiteral("show"), QStringLiteral("-P"), QStringLiteral("MainPID"),
                                           QStringLiteral("spawner.service")})
                           .out.trimmed()
                           .toLongLong();
  ASSERT_GT(shell, 0);

  LaunchOriginResolver resolver(LaunchFolders::standard(manager->configHome(), machine.path()));
  StoreHarness h;
  const ProcessListServices live = ProcessListServices::live();
  h.store = std::make_unique<ProcessListViewModel>([&] {
    ProcessListServices s = h.services();
    s.scan = live.scan;
    s.jobsForProcesses = [&resolver](const QList<ProcessEntry>& entries, const QHash<qint32, QString>& groups) {
      QList<LaunchJobLookup::Process> processes;
      for (const ProcessEntry& e : entries) {
        const auto group = groups.constFind(e.pid);
        processes << LaunchJobLookup::Process{e.pid, e.uid,
                                              group != groups.cend() ? std::optional<QString>(*group) : std::nullopt};
      }
      return LaunchJobLookup::jobs(resolver, processes);
    };
    s.uid = static_cast<quint32>(::getuid());
    return s;
  }());

  StoppedProcess stopped(manager->managerPid());
  ASSERT_TRUE(stopped.isStopped());
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(h.refreshNow());
    const auto listed = std::find_if(h.store->processes().cbegin(), h.store->processes().cend(),
                                     [&](const ProcessEntry& e) { return e.pid == qint32(shell); });
    ASSERT_NE(listed, h.store->processes().cend());
  }
  // No connection was handed to Qt that the silent socket would hold, with every other D-Bus use behind it.
  EXPECT_FALSE(SystemdManager::connectionPending());
  const auto job = LaunchJobLookup::jobs(resolver, {{qint32(shell), static_cast<quint32>(::getuid()), std::nullopt}});
  if (!job.contains(qint32(shell))) GTEST_SKIP() << "the unit's process is not under a user@ control group here";
  EXPECT_EQ(job.value(qint32(shell)).plistPath, manager->unitFolder() + QStringLiteral("/spawner.service"));
  EXPECT_TRUE(LaunchJobLookup::managerStalled());
}

}  // namespace
