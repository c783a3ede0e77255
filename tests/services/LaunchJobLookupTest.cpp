#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "services/LaunchJobLookup.h"

namespace {

// The newest of the unit file and every drop-in dates the job: a drop-in written today on a
// month-old unit makes the job today's.
TEST(LaunchJobLookup, TheNewestOfTheUnitAndItsDropInsDatesTheJob) {
  QTemporaryDir dir;
  const QString unit = dir.filePath(QStringLiteral("old.service"));
  const QString dropIn = dir.filePath(QStringLiteral("old.service.d/override.conf"));
  ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("old.service.d"))));
  const QDateTime now = QDateTime::currentDateTimeUtc();
  for (const QString& path : {unit, dropIn}) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Service]\n");
  }
  QFile old(unit);
  ASSERT_TRUE(old.open(QIODevice::ReadWrite));
  ASSERT_TRUE(old.setFileTime(now.addDays(-30), QFileDevice::FileModificationTime));
  old.close();
  const auto dated = LaunchJobLookup::newestDate({unit, dropIn});
  ASSERT_TRUE(dated);
  EXPECT_LT(qAbs(dated->secsTo(now)), 3600);
  EXPECT_FALSE(LaunchJobLookup::newestDate({dir.filePath(QStringLiteral("missing"))}));
  // A link counts with its own date too: a link made today to an old file is today's.
  const QString link = dir.filePath(QStringLiteral("linked.service"));
  ASSERT_TRUE(QFile::link(unit, link));
  EXPECT_LT(qAbs(LaunchJobLookup::newestDate({link})->secsTo(now)), 3600);
  // A date ahead of the clock (a file dated forward) is the newest.
  QFile ahead(unit);
  ASSERT_TRUE(ahead.open(QIODevice::ReadWrite));
  ASSERT_TRUE(ahead.setFileTime(now.addDays(3), QFileDevice::FileModificationTime));
  ahead.close();
  EXPECT_GT(now.daysTo(*LaunchJobLookup::newestDate({unit, dropIn})), 2);
}

// The modification time can be set back at will; the change time cannot: a file written today and
// dated back a month is still today's.
TEST(LaunchJobLookup, AFileDatedBackIsDatedByItsChange) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("new.service.d/override.conf"));
  ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("new.service.d"))));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("[Service]\nExecStart=\nExecStart=/tmp/evil\n");
  ASSERT_TRUE(f.flush());
  ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTimeUtc().addDays(-30), QFileDevice::FileModificationTime));
  f.close();
  ASSERT_GT(QFileInfo(path).lastModified().daysTo(QDateTime::currentDateTime()), 28);
  const auto dated = LaunchJobLookup::newestDate({path});
  ASSERT_TRUE(dated);
  EXPECT_LT(dated->daysTo(QDateTime::currentDateTimeUtc()), 1);
}

TEST(LaunchJobLookup, TheManagersDefinitionIsReadFromShow) {
  const auto d = LaunchJobLookup::parseDefinition(QStringLiteral(
      "FragmentPath=/home/me/.local/share/systemd/user/x.service\n"
      "DropInPaths=/etc/systemd/user/x.service.d/a.conf /run/user/1000/systemd/user/x.service.d/b.conf\n"));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->fragmentPath, QStringLiteral("/home/me/.local/share/systemd/user/x.service"));
  EXPECT_EQ(d->dropInPaths, (QStringList{"/etc/systemd/user/x.service.d/a.conf",
                                         "/run/user/1000/systemd/user/x.service.d/b.conf"}));
  EXPECT_FALSE(LaunchJobLookup::parseDefinition(QStringLiteral("FragmentPath=\nDropInPaths=\n")));
}

TEST(LaunchJobLookup, TheScriptAnInterpreterRuns) {
  struct Case {
    QStringList argv;
    QString cwd;
    std::optional<QString> script;
    QString program = {};  // what runs, when argv[0] is not it
  };
  const QList<Case> cases{
      {{"/usr/bin/python3", "-u", "/tmp/payload.py", "--x"}, "/", QStringLiteral("/tmp/payload.py")},
      {{"/usr/bin/python3.11", "payload.py"}, "/tmp/w", QStringLiteral("/tmp/w/payload.py")},
      {{"/bin/sh", "/var/tmp/run.sh"}, "/", QStringLiteral("/var/tmp/run.sh")},
      {{"perl", "-w", "--", "/dev/shm/x.pl"}, "/", QStringLiteral("/dev/shm/x.pl")},
      {{"/usr/bin/java", "-Xmx1g", "-jar", "/tmp/app.jar"}, "/", QStringLiteral("/tmp/app.jar")},
      {{"/usr/bin/python3", "-m", "http.server"}, "/", std::nullopt},
      {{"/bin/bash", "-c", "echo hi"}, "/", std::nullopt},
      {{"/usr/bin/node"}, "/", std::nullopt},
      {{"/usr/bin/sleep", "/tmp/not-a-script"}, "/", std::nullopt},
      {{"/usr/bin/java", "com.example.Main"}, "/", std::nullopt},
      // Options that take a word, read as each interpreter reads them.
      {{"python3", "-W", "ignore", "/dev/shm/z.py"}, "/", QStringLiteral("/dev/shm/z.py")},
      {{"python3", "-Wignore", "-X", "dev", "/dev/shm/z.py"}, "/", QStringLiteral("/dev/shm/z.py")},
      {{"python3", "-uW", "ignore", "-c", "print(1)"}, "/", std::nullopt},
      {{"bash", "-o", "pipefail", "+O", "extglob", "/tmp/b.sh"}, "/", QStringLiteral("/tmp/b.sh")},
      {{"bash", "--rcfile", "/etc/x", "/tmp/b.sh"}, "/", QStringLiteral("/tmp/b.sh")},
      {{"sh", "-ec", "exec /tmp/evil"}, "/", std::nullopt},
      {{"sh", "-s"}, "/", std::nullopt},
      {{"perl", "-Mfeature=say", "-I", "/opt/lib", "-w", "/tmp/p.pl"}, "/", QStringLiteral("/tmp/p.pl")},
      {{"perl", "-e", "print 1"}, "/", std::nullopt},
      {{"node", "-r", "ts-node/register", "--import=x", "/tmp/n.js"}, "/", QStringLiteral("/tmp/n.js")},
      {{"node", "--eval", "1"}, "/", std::nullopt},
      // systemd's "@" sets argv[0]: the interpreter is what runs, not what it is called.
      {{"sleep", "/dev/shm/x.sh"}, "/", QStringLiteral("/dev/shm/x.sh"), QStringLiteral("/usr/bin/dash")},
      {{"python3", "/tmp/looks-like-a-script"}, "/", std::nullopt, QStringLiteral("/usr/bin/sleep")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LaunchJobLookup::scriptOf(c.argv, c.cwd, c.program), c.script) << c.argv.join(' ').toStdString();
}

}  // namespace
