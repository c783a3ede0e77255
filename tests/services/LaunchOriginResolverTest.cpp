#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/PropertyList.h"
#include "services/LaunchOriginResolver.h"

namespace {

using Job = LaunchOriginResolver::Job;
using JobRef = LaunchOriginResolver::JobRef;
using Clock = std::chrono::steady_clock;

LaunchdFolders foldersUnder(const QString& root) {
  LaunchdFolders folders = LaunchdFolders::forHome(root + QStringLiteral("/home"));
  folders.globalAgents = root + folders.globalAgents;
  folders.globalDaemons = root + folders.globalDaemons;
  folders.systemAgents = root + folders.systemAgents;
  folders.systemDaemons = root + folders.systemDaemons;
  return folders;
}

void writePlist(const QString& path, const QVariantMap& value) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(PropertyList::toXml(value));
}

TEST(LaunchOriginResolverTest, ReadsTheFoldersInOrder) {
  const QString root = testsupport::fixture(QStringLiteral("launchorigin"));
  const LaunchOriginResolver resolver(foldersUnder(root));
  const QString bin = QStringLiteral("/opt/quorvane-fixture/bin/");
  const QString home = root + QStringLiteral("/home/Library/LaunchAgents/");
  auto job = [](QString label, QString plist, std::optional<QString> program, std::optional<QString> bundle = {}) {
    return Job{label, plist, program, bundle};
  };
  // Broken, non-dictionary and program-less files are skipped; only ".plist" names are read;
  // a missing folder is skipped; binary and XML lists read alike.
  const QList<Job> expected = {
      job(QStringLiteral("com.example.nolabel"), home + QStringLiteral("com.example.nolabel.plist"),
          bin + QStringLiteral("nolabel")),
      job(QStringLiteral("com.example.useragent"), home + QStringLiteral("com.example.useragent.plist"),
          bin + QStringLiteral("shared")),
      job(QStringLiteral("com.example.bundle"), root + QStringLiteral("/Library/LaunchAgents/com.example.bundle.plist"),
          std::nullopt, QStringLiteral("Contents/MacOS/Agent")),
      job(QStringLiteral("com.example.daemon"), root + QStringLiteral("/Library/LaunchDaemons/com.example.daemon.plist"),
          bin + QStringLiteral("daemon")),
      job(QStringLiteral("com.example.shared-daemon"),
          root + QStringLiteral("/Library/LaunchDaemons/com.example.shared.plist"), bin + QStringLiteral("shared")),
      job(QStringLiteral("com.example.system"),
          root + QStringLiteral("/System/Library/LaunchDaemons/com.example.system.plist"), bin + QStringLiteral("system")),
  };
  EXPECT_EQ(resolver.loadJobs(), expected);
}

TEST(LaunchOriginResolverTest, FindsTheJobOfAnExecutable) {
  const QString root = testsupport::fixture(QStringLiteral("launchorigin"));
  LaunchOriginResolver resolver(foldersUnder(root));
  const QString bin = QStringLiteral("/opt/quorvane-fixture/bin/");
  struct Case {
    QString executable;
    std::optional<QString> label;
  };
  const Case cases[] = {
      {bin + QStringLiteral("shared"), QStringLiteral("com.example.useragent")},  // the user agent comes first
      {bin + QStringLiteral("daemon"), QStringLiteral("com.example.daemon")},
      {bin + QStringLiteral("nolabel"), QStringLiteral("com.example.nolabel")},
      {QStringLiteral("/Applications/App.app/Contents/MacOS/Agent"), QStringLiteral("com.example.bundle")},
      {QStringLiteral("/x/NotContents/MacOS/Agent"), std::nullopt},
      {QStringLiteral("Contents/MacOS/Agent"), std::nullopt},
      {bin + QStringLiteral("mixed"), std::nullopt},
      {bin + QStringLiteral("notes"), std::nullopt},
      {bin + QStringLiteral("shared-other"), std::nullopt},
  };
  for (const auto& c : cases) {
    const auto found = resolver.job(c.executable);
    EXPECT_EQ(found.has_value(), c.label.has_value()) << c.executable.toStdString();
    if (found && c.label) {
      EXPECT_EQ(found->label, *c.label);
    }
  }
  EXPECT_EQ(resolver.job(bin + QStringLiteral("daemon"))->plistPath,
            root + QStringLiteral("/Library/LaunchDaemons/com.example.daemon.plist"));
}

TEST(LaunchOriginResolverTest, ResolvesSymbolicLinksOnBothSides) {
  QTemporaryDir dir;
  const QString real = dir.path() + QStringLiteral("/real/agent-bin");
  QDir().mkpath(dir.path() + QStringLiteral("/real"));
  QFile file(real);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  ASSERT_TRUE(QFile::link(real, dir.path() + QStringLiteral("/listed")));
  ASSERT_TRUE(QFile::link(real, dir.path() + QStringLiteral("/running")));

  const LaunchdFolders folders = foldersUnder(dir.path());
  writePlist(folders.userAgents + QStringLiteral("/com.example.linked.plist"),
             {{QStringLiteral("Label"), QStringLiteral("com.example.linked")},
              {QStringLiteral("Program"), dir.path() + QStringLiteral("/listed")}});
  LaunchOriginResolver resolver(folders);
  const JobRef expected{QStringLiteral("com.example.linked"),
                        folders.userAgents + QStringLiteral("/com.example.linked.plist")};
  // QTemporaryDir may itself sit behind a link, so compare against the resolved file.
  const QString canonical = QFileInfo(real).canonicalFilePath();
  EXPECT_EQ(resolver.currentJobs().value(0).program, canonical);
  EXPECT_EQ(resolver.job(real), expected);
  EXPECT_EQ(resolver.job(dir.path() + QStringLiteral("/running")), expected);
}

TEST(LaunchOriginResolverTest, ReloadsOnlyAfterAMinute) {
  QTemporaryDir dir;
  const LaunchdFolders folders = foldersUnder(dir.path());
  auto now = Clock::time_point(std::chrono::hours(1));
  LaunchOriginResolver resolver(folders, [&now] { return now; });
  auto add = [&](const char* label) {
    writePlist(folders.globalDaemons + QLatin1Char('/') + QString::fromLatin1(label) + QStringLiteral(".plist"),
               {{QStringLiteral("Program"), QStringLiteral("/opt/quorvane-fixture/") + QString::fromLatin1(label)}});
  };

  add("one");
  EXPECT_EQ(resolver.currentJobs().size(), 1);
  add("two");
  now += std::chrono::seconds(59);
  EXPECT_EQ(resolver.currentJobs().size(), 1);  // the disk is not read again
  EXPECT_FALSE(resolver.job(QStringLiteral("/opt/quorvane-fixture/two")).has_value());
  now -= std::chrono::seconds(120);  // a load time in the future counts as fresh
  EXPECT_EQ(resolver.currentJobs().size(), 1);
  now += std::chrono::seconds(121);  // exactly 60 s after the load
  EXPECT_EQ(resolver.currentJobs().size(), 2);
  EXPECT_EQ(resolver.job(QStringLiteral("/opt/quorvane-fixture/two"))->label, QStringLiteral("two"));
}

TEST(LaunchOriginResolverTest, NoFoldersNoJobs) {
  QTemporaryDir dir;
  LaunchOriginResolver resolver(foldersUnder(dir.path() + QStringLiteral("/absent")));
  EXPECT_TRUE(resolver.currentJobs().isEmpty());
  EXPECT_FALSE(resolver.job(QStringLiteral("/usr/bin/true")).has_value());
  EXPECT_EQ(resolver.directories().first(), dir.path() + QStringLiteral("/absent/home/Library/LaunchAgents"));
}

}  // namespace
