#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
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
  const auto unitOnly = LaunchJobLookup::newestDate({unit});
  ASSERT_TRUE(unitOnly);
  EXPECT_GT(unitOnly->daysTo(now), 28);
  EXPECT_FALSE(LaunchJobLookup::newestDate({dir.filePath(QStringLiteral("missing"))}));
  // A link counts with its own date too: a link made today to an old file is today's.
  const QString link = dir.filePath(QStringLiteral("linked.service"));
  ASSERT_TRUE(QFile::link(unit, link));
  EXPECT_LT(qAbs(LaunchJobLookup::newestDate({link})->secsTo(now)), 3600);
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
  };
  for (const Case& c : cases) EXPECT_EQ(LaunchJobLookup::scriptOf(c.argv, c.cwd), c.script) << c.argv.join(' ').toStdString();
}

}  // namespace
