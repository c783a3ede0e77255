/*
 * Checks how processes are gathered into groups and how a group is summed up as one row. GroupKey
 * gives each process a key, either from its own application or from the nearest ancestor that has
 * one. ProcessGroup takes such a key with its members and derives a title, a representative
 * member, and an aggregate entry that combines the members' figures. The tests build groups from
 * handwritten keys, so key finding and aggregation can fail independently.
 */
#include <gtest/gtest.h>

#include "models/BundlePaths.h"
#include "models/GroupKey.h"
#include "models/GroupMode.h"
#include "models/ProcessGroup.h"

namespace {

// Gives each pid its own start time, one second apart per pid, and the same user throughout. Cpu,
// rss, ports and signature stay unset, so a test that needs them assigns them itself.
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
    // The words are checked in both directions because toRaw and fromRaw must stay inverses.
    // Matching is exact, so a lower-case "none" or an empty string gives no mode.
    EXPECT_EQ(toRaw(mode), QString::fromLatin1(raw));
    EXPECT_EQ(fromRaw<GroupMode>(QString::fromLatin1(raw)), mode);
  }
  for (const char* bad : {"none", "by app", "ancestor", ""})
    EXPECT_FALSE(fromRaw<GroupMode>(QString::fromLatin1(bad)).has_value()) << bad;
}

TEST(BundlePathsTest, OutermostAndInnermost) {
  // Both functions look for ".app/" with its slash: the outermost path ends at the first one, the
  // innermost at the last. In this path the first ends after A.app and the last after B.app.
  const QString nested = QStringLiteral("/Applications/A.app/Contents/Frameworks/B.app/Contents/MacOS/B");
  EXPECT_EQ(outermostBundlePath(nested), QStringLiteral("/Applications/A.app"));
  EXPECT_EQ(innermostBundlePath(nested), QStringLiteral("/Applications/A.app/Contents/Frameworks/B.app"));
  EXPECT_FALSE(outermostBundlePath(QStringLiteral("/usr/bin/env")).has_value());
  EXPECT_FALSE(innermostBundlePath(QStringLiteral("/opt/Tool.app")).has_value());  // no ".app/"
}

TEST(GroupKeyTest, AppAndAncestorWalk) {
  QHash<qint32, ProcessEntry> byPid;
  for (const auto& e : {
           proc(1, 0, "systemd", QStringLiteral("/usr/lib/systemd/systemd")),
           proc(300, 1, "gnome-terminal-server", QStringLiteral("/usr/libexec/gnome-terminal-server")),
           proc(302, 300, "bash", QStringLiteral("/usr/bin/bash")),
           proc(303, 302, "make", QStringLiteral("/usr/bin/make")),
           proc(400, 1, "firefox-esr", QStringLiteral("/usr/lib/firefox-esr/firefox-esr")),
           proc(401, 400, "Web Content", QStringLiteral("/usr/lib/firefox-esr/firefox-esr")),
           proc(402, 401, "tool", QStringLiteral("/usr/bin/tool")),
           // A parent chain that loops: 500 -> 501 -> 500.
           proc(500, 501, "looper", QStringLiteral("/usr/bin/looper")),
           proc(501, 500, "other", QStringLiteral("/usr/bin/other")),
           proc(600, 9999, "orphan", QStringLiteral("/usr/bin/orphan")),
           proc(0, 0, "kernel"),
           proc(700, 1, "noPath"),
       })
    byPid.insert(e.pid, e);
  // Which processes have an application of their own: the terminal's server by its unit, the
  // browser's processes by their folder, and pid 1 (whose own key ends the walk that skips it).
  const GroupKey::AppKeyOf appKeyOf = [](const ProcessEntry& p) -> std::optional<QString> {
    if (p.pid == 300) return QStringLiteral("app:org.gnome.Terminal");
    if (p.pid == 1) return QStringLiteral("folder:/usr/lib/systemd");
    // The path must be tested before it is read, since pids 0 and 700 have none.
    if (p.path && p.path->startsWith(QLatin1String("/usr/lib/firefox-esr/")))
      return QStringLiteral("folder:/usr/lib/firefox-esr");
    return std::nullopt;
  };

  struct Case {
    qint32 pid;
    const char* app;
    const char* ancestor;
  };
  // The app key looks at the process alone, while the ancestor key climbs parents until one has an
  // application. For 303 the climb passes 302, which has none, and stops at 300. It must also end
  // without a result: 500 and 501 are each other's parents, and 600 names a parent that is not in
  // the table. Pid 700 has only pid 1 above it, which is skipped, so it keeps its own name instead
  // of joining the systemd folder.
  const Case cases[] = {
      {1, "folder:/usr/lib/systemd", "folder:/usr/lib/systemd"},  // with its daemons, though the walk skips it
      {0, "name:kernel", "name:kernel"},
      {300, "app:org.gnome.Terminal", "app:org.gnome.Terminal"},
      {302, "name:bash", "app:org.gnome.Terminal"},
      {303, "name:make", "app:org.gnome.Terminal"},
      {401, "folder:/usr/lib/firefox-esr", "folder:/usr/lib/firefox-esr"},
      {402, "name:tool", "folder:/usr/lib/firefox-esr"},
      {500, "name:looper", "name:looper"},
      {501, "name:other", "name:other"},
      {600, "name:orphan", "name:orphan"},
      {700, "name:noPath", "name:noPath"},
  };
  // Each pid in the table must be in byPid, because operator[] on a non-const QHash inserts a
  // blank entry for an absent one.
  for (const auto& c : cases) {
    EXPECT_EQ(GroupKey::app(byPid[c.pid], appKeyOf), QString::fromUtf8(c.app)) << c.pid;
    EXPECT_EQ(GroupKey::ancestor(byPid[c.pid], byPid, appKeyOf), QString::fromUtf8(c.ancestor)) << c.pid;
  }
  // Without an application finder every process is its name.
  EXPECT_EQ(GroupKey::ancestor(byPid[302], byPid, {}), QStringLiteral("name:bash"));
}

TEST(ProcessGroupTest, Titles) {
  // The title comes from the key alone, as the only member is always named "x". Bundle and folder
  // keys give their last path component without ".app". The ".mount_" folder also loses that
  // prefix and its last six characters, so ".mount_KritaAb12Cd" becomes "Krita".
  const std::pair<const char*, const char*> cases[] = {
      {"bundle:/Applications/Example Editor.app", "Example Editor"},
      {"bundle:/x/Tool", "Tool"},
      {"name:systemd", "systemd"},
      {"app:org.gnome.Terminal", "org.gnome.Terminal"},
      {"folder:/opt/zoom", "zoom"},
      {"folder:/tmp/.mount_KritaAb12Cd", "Krita"},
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
  // The member to stand for the group is one that runs directly from the group's own bundle. The
  // nested B.app is inside /A.app too, yet it loses to pid 12, and 12 wins over 13, which has the
  // same path. With no such member the choice falls to pid 10.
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

  // The representative is deliberately not the first member, so a result of pid 20 shows that it
  // was chosen by path.
  ProcessGroup group(QStringLiteral("bundle:/App.app"), {b, a, c});
  const ProcessEntry& agg = group.aggregate;
  EXPECT_EQ(group.representative.pid, 20);
  EXPECT_EQ(agg.name, QStringLiteral("App"));
  // Members without a value add nothing: cpu is 10 + 5.5 with b unset, and rss is 1000 + 24 with c
  // unset. The start time is the earliest of 300, 100 and 200.
  EXPECT_EQ(agg.cpu, 15.5);
  EXPECT_EQ(agg.rss, 1024u);
  EXPECT_EQ(agg.startTime, b.startTime);
  EXPECT_EQ(agg.user, QStringLiteral("root"));
  // TCP 80 is held by both a and b but appears once, and the merged list is sorted by port.
  EXPECT_EQ(agg.listeningPorts,
            (QList<ListeningPort>{{QStringLiteral("UDP"), 53}, {QStringLiteral("TCP"), 80}}));
  // The rest stays the representative's.
  EXPECT_EQ(agg.pid, 20);
  EXPECT_EQ(agg.ppid, 1);
  EXPECT_EQ(agg.uid, 501u);
  EXPECT_EQ(agg.path, a.path);
  EXPECT_TRUE(agg.isAccessible);

  // The group above holds its own copies, so this change only reaches the new group. Once the
  // members' users differ, a dash stands in for the user.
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
  // An unread signature counts as a value of its own: all unread is uniform, but one read beside
  // one unread is mixed. A mixed group gets no aggregate signature, so one member's signature is
  // not shown for all.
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
      // The pid is computed before the append, so the members are numbered 30, 31, 32.
      members.append(proc(30 + qint32(members.size()), 1, "m"));
      members.last().signature = s;
    }
    const ProcessGroup group(QStringLiteral("name:m"), members);
    EXPECT_EQ(group.isMixedSignature, c.mixed) << c.what;
    EXPECT_EQ(group.aggregate.signature, c.aggregate) << c.what;
  }
}

}  // namespace
