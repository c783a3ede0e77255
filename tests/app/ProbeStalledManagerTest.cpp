// The probe beside a user manager that stopped answering (SIGSTOP): findings and the launch listing still end,
// and say that the manager did not answer.
#include <gtest/gtest.h>

#include "support/StoppedProcess.h"
#include "support/UserManagerHarness.h"

namespace {

TEST(ProbeStalledManager, FindingsAndLaunchEndAndSaySo) {
  QUORVANE_START_USER_MANAGER_OR_SKIP(manager);
  ASSERT_TRUE(manager->writeUnit(QStringLiteral("held.service"), "[Service]\nExecStart=/bin/sleep 600\n"));
  ASSERT_TRUE(manager->reload());
  // The unit has to be started before the manager is stopped, since systemctl waits for the
  // manager's answer.
  ASSERT_EQ(manager->systemctl({QStringLiteral("start"), QStringLiteral("held.service")}).exitCode, 0);
  StoppedProcess stopped(manager->managerPid());
  ASSERT_TRUE(stopped.isStopped());
  const QString probe = QStringLiteral(QUORVANE_BINARY_DIR "/quorvane-probe");

  const auto findings = manager->run(probe, {QStringLiteral("findings"), QStringLiteral("--json")}, 120000);
  // A silent manager is not an error of the command: the exit code stays 0, and the notice goes to
  // standard error, apart from the JSON on standard output.
  ASSERT_EQ(findings.exitCode, 0) << findings.err.toStdString();
  EXPECT_TRUE(findings.err.contains("did not answer")) << findings.err.toStdString();
  EXPECT_TRUE(findings.leftBehind.isEmpty()) << "the probe left processes behind";

  const auto launch = manager->run(probe, {QStringLiteral("launch")}, 120000);
  ASSERT_EQ(launch.exitCode, 0) << launch.err.toStdString();
  // Unlike findings --json, this listing is plain text for a reader, so the notice is expected in
  // the output itself.
  EXPECT_TRUE(launch.out.contains("The user's service manager does not answer")) << launch.out.left(2000).toStdString();
  EXPECT_TRUE(launch.leftBehind.isEmpty()) << "the probe left processes behind";
}

}  // namespace
