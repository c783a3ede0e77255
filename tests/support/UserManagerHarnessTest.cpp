/*
 * Checks the harness itself, both when a manager starts and when none can. The first test takes
 * one manager through its whole life: write a unit, reload, start it, learn its pid, then destroy
 * the manager and see that process and home are gone. The second expects a stated reason when the
 * account lacks the rights.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <unistd.h>

#include "support/UserManagerHarness.h"

namespace {

// The process's start time, so a pid reused after the manager ended does not count as the same process.
QByteArray startTime(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray stat = f.readAll();
  // The command name stands in parentheses and may hold spaces or ')' itself, so splitting begins
  // after the last ')'. Index 0 is then field 3 of the file, the state, and index 19 is field 22,
  // the start time.
  const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
  return fields.size() > 19 ? fields[19] : QByteArray();
}

TEST(UserManagerHarness, StartsAManagerThatRunsUnitsAndEndsThem) {
  QUORVANE_START_USER_MANAGER_OR_SKIP(manager);
  EXPECT_TRUE(QFileInfo(manager->privateSocket()).exists());
  EXPECT_TRUE(QFileInfo(manager->unitFolder()).isDir());
  EXPECT_GT(manager->managerPid(), 0);
  ASSERT_TRUE(manager->writeUnit(QStringLiteral("smoke.service"),
                                 "[Service]\nExecStart=/bin/sleep 600\n"));
  // The manager may not know a newly written unit until it reloads.
  ASSERT_TRUE(manager->reload());
  const auto begun = manager->systemctl({QStringLiteral("start"), QStringLiteral("smoke.service")});
  ASSERT_EQ(begun.exitCode, 0) << begun.err.toStdString();
  const auto shown = manager->systemctl({QStringLiteral("show"), QStringLiteral("-P"), QStringLiteral("MainPID"),
                                         QStringLiteral("smoke.service")});
  ASSERT_EQ(shown.exitCode, 0) << shown.err.toStdString();
  const qint64 pid = shown.out.trimmed().toLongLong();
  ASSERT_GT(pid, 0);
  // Taken while the unit runs, to compare with what the same pid shows after the manager has
  // ended.
  const QByteArray started = startTime(pid);
  EXPECT_FALSE(started.isEmpty());
  if (!manager->busAddress().isEmpty()) {
    const auto listed = manager->run(QStringLiteral("busctl"),
        {QStringLiteral("--user"), QStringLiteral("call"), QStringLiteral("org.freedesktop.systemd1"),
         QStringLiteral("/org/freedesktop/systemd1"), QStringLiteral("org.freedesktop.systemd1.Manager"),
         QStringLiteral("GetUnit"), QStringLiteral("s"), QStringLiteral("smoke.service")});
    EXPECT_EQ(listed.exitCode, 0) << listed.err.toStdString();
  }
  // Copied first, because reset() destroys the object that knows the path.
  const QString home = manager->home();
  manager.reset();
  // The manager's units end with it, and so does its home.
  EXPECT_NE(startTime(pid), started);
  EXPECT_FALSE(QFileInfo::exists(home));
}

TEST(UserManagerHarness, SaysWhyWhenNoManagerCanStart) {
  // As another account the harness cannot make its namespace: it must say so, not hang or crash.
  if (geteuid() != 0) {
    QString reason;
    EXPECT_EQ(UserManagerHarness::start(&reason), nullptr);
    EXPECT_FALSE(reason.isEmpty());
    return;
  }
  // The test process is root here, so only the child changes account, and the script is run
  // directly instead of through start().
  QProcess p;
  p.setProgram(QStringLiteral("setpriv"));
  p.setArguments({QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                  QStringLiteral("bash"), QStringLiteral(QUORVANE_TEST_SUPPORT "/user-manager-harness.sh"),
                  QStringLiteral("/nonexistent-home")});
  p.start();
  if (!p.waitForStarted(30000)) GTEST_SKIP() << "setpriv is missing";
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 77);
  EXPECT_FALSE(p.readAllStandardError().trimmed().isEmpty());
}

}  // namespace
