#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

#include "services/LaunchItemScanner.h"

namespace {

using LaunchItemScanner::LiveJob;

// Fixture folders, uid 501 and the fake launchctl answering from recorded outputs.
LaunchItemScanner::Environment fixtureEnvironment() {
  const QString root = testsupport::fixture(QStringLiteral("launchd"));
  LaunchItemScanner::Environment env;
  env.home = root + QStringLiteral("/home");
  env.folders = {env.home + QStringLiteral("/Library/LaunchAgents"), root + QStringLiteral("/Library/LaunchAgents"),
                 root + QStringLiteral("/Library/LaunchDaemons"), root + QStringLiteral("/System/Library/LaunchAgents"),
                 root + QStringLiteral("/System/Library/LaunchDaemons")};
  env.uid = 501;
  env.launchctl = testsupport::fixture(QStringLiteral("tools/launchctl"));
  return env;
}

QString recorded(const char* name) {
  QFile file(testsupport::fixture(QStringLiteral("launchctl/")) + QLatin1String(name));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return QString::fromUtf8(file.readAll());
}

class LaunchItemScannerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LaunchItemScanner::setEnvironment(fixtureEnvironment());
    qputenv("FAKE_LAUNCHCTL_ANSWERS", testsupport::fixture(QStringLiteral("launchctl")).toUtf8());
    qputenv("FAKE_LAUNCHCTL_LOG", log.filePath(QStringLiteral("calls")).toUtf8());
  }
  void TearDown() override {
    qunsetenv("FAKE_LAUNCHCTL_ANSWERS");
    qunsetenv("FAKE_LAUNCHCTL_LOG");
  }
  QString calls() const {
    QFile file(log.filePath(QStringLiteral("calls")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
  QTemporaryDir log;
};

LaunchItem find(const QList<LaunchItem>& items, const QString& label) {
  const auto it = std::find_if(items.cbegin(), items.cend(), [&](const LaunchItem& i) { return i.label == label; });
  EXPECT_NE(it, items.cend()) << label.toStdString();
  return it == items.cend() ? LaunchItem() : *it;
}

TEST_F(LaunchItemScannerTest, DefinitionsFromTheFiveFolders) {
  const auto items = LaunchItemScanner::definitions();
  const auto env = fixtureEnvironment();

  QStringList labels;
  for (const auto& item : items) labels << item.label;
  labels.sort();
  // broken.plist, notes.txt, an array at the top and a ".PLIST" name are skipped
  EXPECT_EQ(labels, (QStringList{QStringLiteral("com.apple.agent"), QStringLiteral("com.apple.daemon"),
                                 QStringLiteral("com.example.binary"), QStringLiteral("com.example.daemon"),
                                 QStringLiteral("com.example.tool"), QStringLiteral("com.example.user")}));

  // grouped by folder, in folder order
  QList<int> folderIndex;
  for (const auto& item : items)
    folderIndex << static_cast<int>(env.folders.all().indexOf(item.plistPath.section(QLatin1Char('/'), 0, -2)));
  EXPECT_TRUE(std::is_sorted(folderIndex.cbegin(), folderIndex.cend()));
  EXPECT_FALSE(folderIndex.contains(-1));

  const LaunchItem user = find(items, QStringLiteral("com.example.user"));
  EXPECT_EQ(user.plistPath, env.folders.userAgents + QStringLiteral("/com.example.user.plist"));
  EXPECT_EQ(user.kind, LaunchItemKind::agent);
  EXPECT_EQ(user.scope, LaunchItemScope::user);
  EXPECT_EQ(user.program, QStringLiteral("/home/u/bin/sync"));
  EXPECT_EQ(user.arguments, (QStringList{QStringLiteral("/home/u/bin/sync"), QStringLiteral("--quiet")}));
  EXPECT_TRUE(user.runAtLoad);
  EXPECT_EQ(user.keepAlive, QStringLiteral("When NetworkState, SuccessfulExit"));
  EXPECT_EQ(user.schedule, QStringLiteral("Hour 3 Minute 30"));
  EXPECT_FALSE(user.isLoaded);
  EXPECT_FALSE(user.pid.has_value());

  const LaunchItem tool = find(items, QStringLiteral("com.example.tool"));  // label from the file name
  EXPECT_EQ(tool.program, QStringLiteral("/usr/local/bin/tool"));
  EXPECT_FALSE(tool.keepAlive.has_value());
  EXPECT_FALSE(tool.schedule.has_value());

  const LaunchItem binary = find(items, QStringLiteral("com.example.binary"));
  EXPECT_EQ(binary.scope, LaunchItemScope::global);
  EXPECT_EQ(binary.program, QStringLiteral("Contents/MacOS/Helper"));
  EXPECT_FALSE(binary.runAtLoad);  // "yes" is text, not a boolean
  EXPECT_EQ(binary.schedule, QStringLiteral("Every 1h 00m \u00B7 On path change"));
  EXPECT_TRUE(binary.disabledInPlist);
  EXPECT_TRUE(binary.isDisabled);

  const LaunchItem daemon = find(items, QStringLiteral("com.example.daemon"));
  EXPECT_EQ(daemon.kind, LaunchItemKind::daemon);
  EXPECT_EQ(daemon.scope, LaunchItemScope::global);
  EXPECT_EQ(daemon.keepAlive, QStringLiteral("Always"));
  EXPECT_EQ(daemon.domain(501), QStringLiteral("system"));

  EXPECT_EQ(find(items, QStringLiteral("com.apple.agent")).scope, LaunchItemScope::apple);
  const LaunchItem appleDaemon = find(items, QStringLiteral("com.apple.daemon"));
  EXPECT_EQ(appleDaemon.kind, LaunchItemKind::daemon);
  EXPECT_EQ(appleDaemon.scope, LaunchItemScope::apple);
}

TEST_F(LaunchItemScannerTest, MissingFoldersGiveNothing) {
  auto env = fixtureEnvironment();
  env.folders = LaunchdFolders::forHome(QStringLiteral("/nonexistent-home"));
  env.folders.globalAgents = env.folders.globalDaemons = env.folders.systemAgents = env.folders.systemDaemons =
      QStringLiteral("/nonexistent-folder");
  LaunchItemScanner::setEnvironment(env);
  EXPECT_TRUE(LaunchItemScanner::definitions().isEmpty());
}

TEST_F(LaunchItemScannerTest, RawPlistAsXml) {
  const auto env = fixtureEnvironment();
  const auto binary =
      LaunchItemScanner::rawPlist(env.folders.globalAgents + QStringLiteral("/com.example.binary.plist"));
  ASSERT_TRUE(binary.has_value());
  EXPECT_TRUE(binary->startsWith(QStringLiteral("<?xml")));
  EXPECT_TRUE(binary->contains(QStringLiteral("<string>com.example.binary</string>")));
  EXPECT_TRUE(binary->contains(QStringLiteral("<integer>3600</integer>")));

  QTemporaryDir dir;
  const QString link = dir.filePath(QStringLiteral("link.plist"));
  ASSERT_TRUE(QFile::link(env.folders.globalAgents + QStringLiteral("/com.example.binary.plist"), link));
  const QString fifo = dir.filePath(QStringLiteral("fifo.plist"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString big = dir.filePath(QStringLiteral("big.plist"));
  {
    QFile file(big);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("<plist><string>") + QByteArray(1 << 20, 'a') + QByteArray("</string></plist>"));
  }
  for (const QString& path : {env.folders.userAgents + QStringLiteral("/broken.plist"), link, fifo, big, dir.path(),
                              dir.filePath(QStringLiteral("missing.plist"))})
    EXPECT_FALSE(LaunchItemScanner::rawPlist(path).has_value()) << path.toStdString();
}

TEST_F(LaunchItemScannerTest, ParseList) {
  const auto jobs = LaunchItemScanner::parseList(recorded("list.out"));
  const QHash<QString, LiveJob> expected{
      {QStringLiteral("com.example.user"), {812, QStringLiteral("0")}},
      {QStringLiteral("com.example.binary"), {std::nullopt, QStringLiteral("78")}},
      {QStringLiteral("com.apple.agent"), {std::nullopt, std::nullopt}},
      {QStringLiteral("com.example.dup"), {77, std::nullopt}},  // the later line wins
      {QStringLiteral("com.example.badpid"), {std::nullopt, QStringLiteral("0")}},
      {QStringLiteral("com.example.tab\tin label"), {55, QStringLiteral("0")}},
  };
  EXPECT_EQ(jobs, expected);
  EXPECT_TRUE(LaunchItemScanner::parseList(QStringLiteral("PID\tStatus\tLabel\n")).isEmpty());
  EXPECT_TRUE(LaunchItemScanner::parseList(QStringLiteral("812\t0\tcom.example.only")).isEmpty());
  EXPECT_TRUE(LaunchItemScanner::parseList(QString()).isEmpty());
}

TEST_F(LaunchItemScannerTest, ParsePrint) {
  const auto jobs = LaunchItemScanner::parsePrint(recorded("print-system.out"));
  const QHash<QString, LiveJob> expected{
      {QStringLiteral("com.example.notrunning"), {std::nullopt, std::nullopt}},
      {QStringLiteral("com.example.daemon"), {412, QStringLiteral("0")}},
      {QStringLiteral("com.apple.daemon"), {std::nullopt, QStringLiteral("78")}},
      {QStringLiteral("com.example.negative"), {std::nullopt, QStringLiteral("0")}},
  };
  EXPECT_EQ(jobs, expected);  // the second services block is never read
  EXPECT_TRUE(LaunchItemScanner::parsePrint(QStringLiteral("412 0 com.example.outside\n")).isEmpty());
  EXPECT_TRUE(LaunchItemScanner::parsePrint(QStringLiteral("launchctl was not found at /bin/launchctl.")).isEmpty());
}

TEST_F(LaunchItemScannerTest, ParseDisabled) {
  const QHash<QString, bool> gui{
      {QStringLiteral("com.example.user"), false},
      {QStringLiteral("com.example.tool"), true},
      {QStringLiteral("com.example.old"), true},
      {QStringLiteral("com.example.binary"), false},
  };
  EXPECT_EQ(LaunchItemScanner::parseDisabled(recorded("print-disabled-gui.out")), gui);
  const QHash<QString, bool> system{
      {QStringLiteral("com.example.daemon"), false},
      {QStringLiteral("com.apple.daemon"), false},
      {QStringLiteral("com.example.same"), false},
  };
  EXPECT_EQ(LaunchItemScanner::parseDisabled(recorded("print-disabled-system.out")), system);
}

TEST_F(LaunchItemScannerTest, LiveStateRunsFourCommandsAndMerges) {
  const auto state = LaunchItemScanner::liveState();
  EXPECT_EQ(calls(), QStringLiteral("[list]\n[print][system]\n[print-disabled][gui/501]\n[print-disabled][system]\n"));
  EXPECT_EQ(state.gui.size(), 6);
  EXPECT_EQ(state.system.size(), 4);

  const auto items = LaunchItemScanner::merge(LaunchItemScanner::definitions(), state);
  struct Expect {
    const char* label;
    LaunchItemStatus status;
    std::optional<qint32> pid;
    std::optional<QString> exit;
    bool disabled;
  };
  const std::vector<Expect> table{
      {"com.example.user", LaunchItemStatus::running, 812, QStringLiteral("0"), false},
      {"com.example.tool", LaunchItemStatus::disabled, std::nullopt, std::nullopt, true},
      // "enabled" from launchd overrides Disabled in the property list
      {"com.example.binary", LaunchItemStatus::loaded, std::nullopt, QStringLiteral("78"), false},
      {"com.example.daemon", LaunchItemStatus::running, 412, QStringLiteral("0"), false},
      // a global agent is looked up in the user's list, an Apple daemon in the system print
      {"com.apple.agent", LaunchItemStatus::loaded, std::nullopt, std::nullopt, false},
      {"com.apple.daemon", LaunchItemStatus::loaded, std::nullopt, QStringLiteral("78"), false},
  };
  for (const auto& e : table) {
    const LaunchItem item = find(items, QString::fromLatin1(e.label));
    EXPECT_EQ(item.status(), e.status) << e.label;
    EXPECT_EQ(item.pid, e.pid) << e.label;
    EXPECT_EQ(item.lastExitStatus, e.exit) << e.label;
    EXPECT_EQ(item.isDisabled, e.disabled) << e.label;
  }
}

TEST_F(LaunchItemScannerTest, MergeChoosesMapsByKindAndKeepsOrder) {
  const LaunchItem agent({{QStringLiteral("Label"), QStringLiteral("job")}}, QStringLiteral("/a/job.plist"),
                         LaunchItemKind::agent, LaunchItemScope::global);
  LaunchItem daemon({{QStringLiteral("Label"), QStringLiteral("job")}, {QStringLiteral("Disabled"), true}},
                    QStringLiteral("/d/job.plist"), LaunchItemKind::daemon, LaunchItemScope::apple);
  daemon.isLoaded = true;  // stale live state is replaced
  daemon.pid = 4;
  daemon.signature = SignatureInfo::unknown();

  LaunchItemScanner::LiveState state;
  state.gui.insert(QStringLiteral("job"), {std::nullopt, QStringLiteral("1")});
  state.guiDisabled.insert(QStringLiteral("job"), true);
  const auto merged = LaunchItemScanner::merge({agent, daemon}, state);
  ASSERT_EQ(merged.size(), 2);
  EXPECT_EQ(merged[0].plistPath, agent.plistPath);
  EXPECT_TRUE(merged[0].isLoaded);
  EXPECT_TRUE(merged[0].isDisabled);
  EXPECT_EQ(merged[0].lastExitStatus, QStringLiteral("1"));
  EXPECT_FALSE(merged[1].isLoaded);
  EXPECT_FALSE(merged[1].pid.has_value());
  EXPECT_TRUE(merged[1].isDisabled);  // from the property list: no system flag
  EXPECT_EQ(merged[1].signature, SignatureInfo::unknown());
}

TEST_F(LaunchItemScannerTest, RunReportsWhatLaunchctlCouldNotDo) {
  const auto listed = LaunchItemScanner::run({QStringLiteral("list")});
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.output, recorded("list.out"));

  QTemporaryDir answers;
  qputenv("FAKE_LAUNCHCTL_ANSWERS", answers.path().toUtf8());
  auto write = [&](const char* name, const QByteArray& bytes) {
    QFile file(answers.filePath(QLatin1String(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  };
  write("bootstrap.out", "Bootstrap failed: 5: Input/output error\n");
  write("bootstrap.status", "5");
  const auto failed =
      LaunchItemScanner::run({QStringLiteral("bootstrap"), QStringLiteral("system"), QStringLiteral("/p")});
  EXPECT_EQ(failed.status, 5);
  EXPECT_EQ(failed.output, QStringLiteral("Bootstrap failed: 5: Input/output error\n"));

  write("list.sleep", "30");
  auto env = fixtureEnvironment();
  env.timeoutMs = 200;
  LaunchItemScanner::setEnvironment(env);
  const auto hung = LaunchItemScanner::run({QStringLiteral("list")});
  EXPECT_EQ(hung.status, -1);
  EXPECT_EQ(hung.output, QStringLiteral("launchctl did not finish within 0.2 seconds."));

  env.launchctl = answers.filePath(QStringLiteral("no-launchctl"));
  LaunchItemScanner::setEnvironment(env);
  const auto missing = LaunchItemScanner::run({QStringLiteral("list")});
  EXPECT_EQ(missing.status, -1);
  EXPECT_EQ(missing.output, QStringLiteral("launchctl was not found at %1.").arg(env.launchctl));
  // without launchctl nothing is reported as loaded or disabled
  const auto state = LaunchItemScanner::liveState();
  EXPECT_TRUE(state.gui.isEmpty() && state.system.isEmpty() && state.guiDisabled.isEmpty() &&
              state.systemDisabled.isEmpty());
}

}  // namespace
