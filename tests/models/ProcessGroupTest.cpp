#include <gtest/gtest.h>

#include "models/BundlePaths.h"
#include "models/GroupKey.h"
#include "models/GroupMode.h"
#include "models/ProcessGroup.h"

namespace {

ProcessEntry proc(qint32 pid, qint32 ppid, const char* name, std::optional<QString> path = {}) {
  ProcessEntry e;
  e.pid = pid;
  e.ppid = ppid;
  e.name = QString::fromUtf8(name);
  e.path = std::move(path);
  e.user = QStringLiteral("root");
  e.startTime = QDateTime::fromSecsSinceEpoch(1'700'000'000 + pid, Qt::UTC);
  return e;
}

SignatureInfo signature(SigningKind kind) {
  SignatureInfo s;
  s.kind = kind;
  return s;
}

TEST(GroupModeTest, RawValuesAreTheMenuWords) {
  EXPECT_EQ(allGroupModes(), (QList<GroupMode>{GroupMode::none, GroupMode::app, GroupMode::ancestor}));
  const std::pair<GroupMode, const char*> names[] = {
      {GroupMode::none, "None"}, {GroupMode::app, "By App"}, {GroupMode::ancestor, "By Ancestor"}};
  for (const auto& [mode, raw] : names) {
    EXPECT_EQ(toRaw(mode), QString::fromLatin1(raw));
    EXPECT_EQ(fromRaw<GroupMode>(QString::fromLatin1(raw)), mode);
  }
  for (const char* bad : {"none", "by app", "ancestor", ""})
    EXPECT_FALSE(fromRaw<GroupMode>(QString::fromLatin1(bad)).has_value()) << bad;
}

TEST(BundlePathsTest, OutermostAndInnermost) {
  const QString nested = QStringLiteral("/Applications/A.app/Contents/Frameworks/B.app/Contents/MacOS/B");
  EXPECT_EQ(outermostBundlePath(nested), QStringLiteral("/Applications/A.app"));
  EXPECT_EQ(innermostBundlePath(nested), QStringLiteral("/Applications/A.app/Contents/Frameworks/B.app"));
  EXPECT_FALSE(outermostBundlePath(QStringLiteral("/usr/bin/env")).has_value());
  EXPECT_FALSE(innermostBundlePath(QStringLiteral("/opt/Tool.app")).has_value());  // no ".app/"
}

TEST(GroupKeyTest, AncestorWalk) {
  const QString term = QStringLiteral("/Applications/Utilities/Example Term.app/Contents/MacOS/Example Term");
  QHash<qint32, ProcessEntry> byPid;
  for (const auto& e : {
           proc(1, 0, "launchd", QStringLiteral("/sbin/launchd")),
           proc(300, 1, "Example Term", term),
           proc(301, 300, "login", QStringLiteral("/usr/bin/login")),
           proc(302, 301, "zsh", QStringLiteral("/bin/zsh")),
           proc(400, 1, "env", QStringLiteral("/usr/bin/env")),
           proc(401, 400, "helper", QStringLiteral("/Applications/A.app/Contents/MacOS/helper")),
           proc(402, 401, "tool", QStringLiteral("/usr/local/bin/tool")),
           // A parent chain that loops: 500 -> 501 -> 500.
           proc(500, 501, "looper", QStringLiteral("/usr/bin/looper")),
           proc(501, 500, "other", QStringLiteral("/usr/bin/other")),
           proc(600, 9999, "orphan", QStringLiteral("/usr/bin/orphan")),
           proc(0, 0, "kernel_task"),
           proc(700, 1, "noPath"),
       })
    byPid.insert(e.pid, e);
  // pid 1 in a bundle: its own step is skipped, so the fallback to its own path decides.
  const ProcessEntry bundledOne = proc(1, 0, "Odd", QStringLiteral("/X/Odd.app/Contents/MacOS/Odd"));

  struct Case {
    ProcessEntry process;
    const char* key;
  };
  const Case cases[] = {
      {byPid[1], "name:launchd"},
      {byPid[0], "name:kernel_task"},
      {bundledOne, "bundle:/X/Odd.app"},
      {byPid[302], "bundle:/Applications/Utilities/Example Term.app"},
      {byPid[401], "bundle:/Applications/A.app"},
      {byPid[402], "bundle:/Applications/A.app"},
      {byPid[500], "name:looper"},
      {byPid[501], "name:other"},
      {byPid[600], "name:orphan"},
      {byPid[700], "name:noPath"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GroupKey::ancestor(c.process, byPid), QString::fromUtf8(c.key)) << c.process.pid;
}

TEST(ProcessGroupTest, Titles) {
  const std::pair<const char*, const char*> cases[] = {
      {"bundle:/Applications/Example Editor.app", "Example Editor"},
      {"bundle:/x/Tool", "Tool"},
      {"name:launchd", "launchd"},
      {"name:", ""},
  };
  for (const auto& [key, title] : cases)
    EXPECT_EQ(ProcessGroup(QString::fromUtf8(key), {proc(10, 1, "x")}).title, QString::fromUtf8(title)) << key;
}

TEST(ProcessGroupTest, Representative) {
  const ProcessEntry nested = proc(10, 1, "B", QStringLiteral("/A.app/Contents/Frameworks/B.app/Contents/MacOS/B"));
  const ProcessEntry tool = proc(11, 1, "tool", QStringLiteral("/usr/bin/tool"));
  const ProcessEntry app = proc(12, 1, "A", QStringLiteral("/A.app/Contents/MacOS/A"));
  const ProcessEntry app2 = proc(13, 1, "A", QStringLiteral("/A.app/Contents/MacOS/A"));
  EXPECT_EQ(ProcessGroup(QStringLiteral("bundle:/A.app"), {nested, tool, app, app2}).representative.pid, 12);
  EXPECT_EQ(ProcessGroup(QStringLiteral("bundle:/A.app"), {nested, tool}).representative.pid, 10);
}

TEST(ProcessGroupTest, Aggregate) {
  ProcessEntry a = proc(20, 1, "a", QStringLiteral("/App.app/Contents/MacOS/a"));
  ProcessEntry b = proc(21, 1, "b");
  ProcessEntry c = proc(22, 1, "c");
  a.cpu = 10;
  c.cpu = 5.5;
  a.rss = 1000;
  b.rss = 24;
  a.startTime = QDateTime::fromSecsSinceEpoch(300, Qt::UTC);
  b.startTime = QDateTime::fromSecsSinceEpoch(100, Qt::UTC);
  c.startTime = QDateTime::fromSecsSinceEpoch(200, Qt::UTC);
  a.listeningPorts = {{QStringLiteral("TCP"), 80}};
  b.listeningPorts = {{QStringLiteral("TCP"), 80}, {QStringLiteral("UDP"), 53}};
  a.uid = 501;
  a.isAccessible = true;

  ProcessGroup group(QStringLiteral("bundle:/App.app"), {b, a, c});
  const ProcessEntry& agg = group.aggregate;
  EXPECT_EQ(group.representative.pid, 20);
  EXPECT_EQ(agg.name, QStringLiteral("App"));
  EXPECT_EQ(agg.cpu, 15.5);
  EXPECT_EQ(agg.rss, 1024u);
  EXPECT_EQ(agg.startTime, b.startTime);
  EXPECT_EQ(agg.user, QStringLiteral("root"));
  EXPECT_EQ(agg.listeningPorts,
            (QList<ListeningPort>{{QStringLiteral("UDP"), 53}, {QStringLiteral("TCP"), 80}}));
  // The rest stays the representative's.
  EXPECT_EQ(agg.pid, 20);
  EXPECT_EQ(agg.ppid, 1);
  EXPECT_EQ(agg.uid, 501u);
  EXPECT_EQ(agg.path, a.path);
  EXPECT_TRUE(agg.isAccessible);

  c.user = QStringLiteral("_spotlight");
  EXPECT_EQ(ProcessGroup(QStringLiteral("name:x"), {a, b, c}).aggregate.user, QStringLiteral("—"));

  // Nothing measured still sums to 0, never absent.
  const ProcessGroup bare(QStringLiteral("name:b"), {b});
  EXPECT_EQ(bare.aggregate.cpu, 0.0);
  EXPECT_EQ(bare.members.size(), 1);
}

TEST(ProcessGroupTest, MixedSignatures) {
  const auto apple = signature(SigningKind::apple);
  const auto adhoc = signature(SigningKind::adhoc);
  struct Case {
    const char* what;
    QList<std::optional<SignatureInfo>> signatures;
    bool mixed;
    std::optional<SignatureInfo> aggregate;
  };
  const Case cases[] = {
      {"all unread", {std::nullopt, std::nullopt}, false, std::nullopt},
      {"all the same", {apple, apple, apple}, false, apple},
      {"some read, some not", {apple, std::nullopt}, true, std::nullopt},
      {"two kinds", {apple, adhoc}, true, std::nullopt},
      {"one member", {adhoc}, false, adhoc},
  };
  for (const auto& c : cases) {
    QList<ProcessEntry> members;
    for (const auto& s : c.signatures) {
      members.append(proc(30 + qint32(members.size()), 1, "m"));
      members.last().signature = s;
    }
    const ProcessGroup group(QStringLiteral("name:m"), members);
    EXPECT_EQ(group.isMixedSignature, c.mixed) << c.what;
    EXPECT_EQ(group.aggregate.signature, c.aggregate) << c.what;
  }
}

}  // namespace
