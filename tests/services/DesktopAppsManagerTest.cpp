// Programs the desktop started, found in a real user manager's control-group tree (nested where a session's is): the
// manager names its tree, and what runs in its entries' units there is what each process's own group says.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <unistd.h>

#include "platform/SystemdManager.h"
#include "services/DesktopApps.h"
#include "services/LaunchManagerAnswer.h"
#include "services/LaunchUnitCode.h"
#include "support/ManagerEnvironment.h"
#include "support/UserManagerHarness.h"

namespace {

TEST(DesktopAppsManager, TheManagersTreeShowsWhatRunsInItsEntriesUnits) {
  QUORVANE_START_USER_MANAGER_OR_SKIP(manager);
  QTemporaryDir machine;
  ManagerEnvironment environment(*manager, machine.path(), true);
  const QString service = QStringLiteral("app-qvtestnotes@autostart.service");
  const QString scope = QStringLiteral("app-gnome-qvtestreader-77.scope");
  ASSERT_TRUE(manager->writeUnit(QStringLiteral("app-qvtestnotes@.service"), "[Service]\nExecStart=/bin/sleep 600\n"));
  ASSERT_TRUE(manager->reload());
  ASSERT_EQ(manager->systemctl({QStringLiteral("start"), service}).exitCode, 0);
  // A launcher's scope: the program it started stays in it.
  const auto run = manager->launch(QStringLiteral("systemd-run"),
                                   {QStringLiteral("--user"), QStringLiteral("--scope"), QStringLiteral("--unit=") + scope,
                                    QStringLiteral("--"), QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                                    QStringLiteral("exec </dev/null >/dev/null 2>&1; /bin/sleep 600 & exit 0")});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

  const SystemdManager::Connection bus = SystemdManager::Connection::user();
  ASSERT_TRUE(bus.isValid());
  const auto answer = LaunchManagerAnswer::ask(bus);
  ASSERT_TRUE(answer);
  ASSERT_FALSE(answer->controlGroup.isEmpty());
  ASSERT_FALSE(LaunchUnitCode::controlGroupFolder(answer->controlGroup).isEmpty()) << answer->controlGroup.toStdString();
  const qint32 mainPid = answer->properties.value(service).mainPid;
  ASSERT_GT(mainPid, 0);

  const quint32 uid = static_cast<quint32>(::getuid());
  const auto fromTree = DesktopApps::running(KernelRoot(), uid, answer->controlGroup);
  EXPECT_EQ(fromTree.value(QStringLiteral("qvtestnotes")), (DesktopApps::Running{service, mainPid}));
  EXPECT_EQ(fromTree.value(QStringLiteral("qvtestreader")).unit, scope);
  EXPECT_GT(fromTree.value(QStringLiteral("qvtestreader")).pid, 0);
  // Every process of the account read instead (the machine's other managers' too): the same programs.
  const auto fromProcesses = DesktopApps::running(KernelRoot(), uid);
  for (const QString& id : {QStringLiteral("qvtestnotes"), QStringLiteral("qvtestreader")})
    EXPECT_EQ(fromProcesses.value(id), fromTree.value(id)) << id.toStdString();

  // Stopped, it no longer runs.
  ASSERT_EQ(manager->systemctl({QStringLiteral("stop"), service}).exitCode, 0);
  EXPECT_FALSE(DesktopApps::running(KernelRoot(), uid, answer->controlGroup).contains(QStringLiteral("qvtestnotes")));
}

}  // namespace
