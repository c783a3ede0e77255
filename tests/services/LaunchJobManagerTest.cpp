// The jobs of processes a real user manager started: dated by the change of every file the manager read for the
// unit (its drop-ins in folders we do not scan, its timer) however their modification times were set back, and
// with the programs the unit's definition runs.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

#include "services/LaunchJobLookup.h"
#include "services/LaunchOriginResolver.h"
#include "support/ManagerEnvironment.h"
#include "support/UserManagerHarness.h"

namespace {

bool write(const QString& path, const QByteArray& text, bool executable = false) {
  if (!QDir().mkpath(QFileInfo(path).path())) return false;
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) return false;
  f.close();
  if (executable && !f.setPermissions(f.permissions() | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther))
    return false;
  return true;
}

// As `touch -d '30 days ago'` does: only the modification time can be set back.
bool dateBack(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadWrite) &&
         f.setFileTime(QDateTime::currentDateTimeUtc().addDays(-30), QFileDevice::FileModificationTime);
}

TEST(LaunchJobManager, DatesEveryFileTheManagerReadAndJudgesWhatTheUnitRuns) {
  QUORVANE_START_USER_MANAGER_OR_SKIP(manager);
  QTemporaryDir machine;
  ManagerEnvironment environment(*manager, machine.path(), true);
  // Scripts where the manager can run them (not /tmp: it may be mounted noexec).
  QTemporaryDir scripts(QStringLiteral("/var/tmp/qv-scripts-XXXXXX"));
  ASSERT_TRUE(scripts.isValid());
  const QString start = scripts.filePath(QStringLiteral("start.sh"));
  const QString argv0 = scripts.filePath(QStringLiteral("x.sh"));
  ASSERT_TRUE(write(start, "#!/bin/sh\nexec /bin/sleep 1001\n", true));
  ASSERT_TRUE(write(argv0, "/bin/sleep 1002\nexit 0\n"));  // the shell stays, running it
  // A control drop-in (as systemctl set-property writes) lies in a folder the folders' index does not read.
  const QString control = manager->configHome() + QStringLiteral("/systemd/user.control/execd.service.d/50-ctl.conf");
  const QString timer = manager->unitFolder() + QStringLiteral("/timed.timer");
  const QStringList files{manager->unitFolder() + QStringLiteral("/execd.service"), control,
                          manager->unitFolder() + QStringLiteral("/argv0.service"),
                          manager->unitFolder() + QStringLiteral("/timed.service"), timer};
  ASSERT_TRUE(write(files[0], "[Service]\nExecStart=" + QFile::encodeName(start) + "\n"));
  ASSERT_TRUE(write(control, "[Service]\nEnvironment=A=B\n"));
  // systemd's "@": argv[0] is "sleep", the program is /bin/sh running the script.
  ASSERT_TRUE(write(files[2], "[Service]\nExecStart=@/bin/sh sleep " + QFile::encodeName(argv0) + "\n"));
  ASSERT_TRUE(write(files[3], "[Service]\nExecStart=/bin/sleep 1003\n"));
  ASSERT_TRUE(write(timer, "[Timer]\nOnCalendar=2099-01-01\n"));
  for (const QString& file : files) ASSERT_TRUE(dateBack(file)) << file.toStdString();
  ASSERT_TRUE(manager->reload());
  QHash<QString, qint32> pids;
  for (const char* unit : {"execd.service", "argv0.service", "timed.service", "timed.timer"}) {
    const QString name = QString::fromLatin1(unit);
    ASSERT_EQ(manager->systemctl({QStringLiteral("start"), name}).exitCode, 0) << unit;
    if (name.endsWith(QLatin1String(".timer"))) continue;
    pids.insert(name, manager->systemctl({QStringLiteral("show"), QStringLiteral("-P"), QStringLiteral("MainPID"), name})
                          .out.trimmed()
                          .toInt());
    ASSERT_GT(pids.value(name), 0) << unit;
  }
  LaunchOriginResolver resolver(LaunchFolders::standard(manager->configHome(), machine.path()));
  QList<LaunchJobLookup::Process> processes;
  for (const qint32 pid : std::as_const(pids))
    processes << LaunchJobLookup::Process{pid, static_cast<quint32>(::getuid()), std::nullopt};
  const QHash<qint32, LaunchJobInfo> jobs = LaunchJobLookup::jobs(resolver, processes);
  for (auto it = pids.cbegin(); it != pids.cend(); ++it)
    if (!jobs.contains(*it) || jobs.value(*it).label != it.key())
      GTEST_SKIP() << "the unit's process is not under a user@ control group here";
  EXPECT_FALSE(LaunchJobLookup::managerStalled());

  // Written today whatever their modification times say.
  for (const qint32 pid : std::as_const(pids)) {
    ASSERT_TRUE(jobs.value(pid).modified);
    EXPECT_LT(jobs.value(pid).modified->daysTo(QDateTime::currentDateTimeUtc()), 1);
  }
  const LaunchJobInfo execd = jobs.value(pids.value(QStringLiteral("execd.service")));
  EXPECT_TRUE(execd.datedBy.contains(control)) << execd.datedBy.join(' ').toStdString();
  // The script exec'd a packaged sleep: what runs is packaged, the unit's own program is not.
  EXPECT_EQ(execd.programs, QStringList{start});
  EXPECT_EQ(execd.ownPrograms, QStringList{start});

  const LaunchJobInfo named = jobs.value(pids.value(QStringLiteral("argv0.service")));
  EXPECT_EQ(named.script, argv0);
  EXPECT_TRUE(named.programs.contains(argv0)) << named.programs.join(' ').toStdString();
  EXPECT_FALSE(named.ownPrograms.contains(QStringLiteral("/bin/sh")));

  const LaunchJobInfo timed = jobs.value(pids.value(QStringLiteral("timed.service")));
  EXPECT_TRUE(timed.datedBy.contains(timer)) << timed.datedBy.join(' ').toStdString();
  EXPECT_TRUE(timed.ownPrograms.isEmpty()) << timed.ownPrograms.join(' ').toStdString();
}

}  // namespace
