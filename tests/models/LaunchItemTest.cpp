#include <gtest/gtest.h>

#include <QVariantList>
#include <QVariantMap>

#include "models/LaunchItem.h"

#include <unistd.h>

namespace {

QVariantMap map(std::initializer_list<std::pair<QString, QVariant>> pairs) {
  QVariantMap m;
  for (const auto& [key, value] : pairs) m.insert(key, value);
  return m;
}

TEST(LaunchItemTest, RawValuesRoundTrip) {
  for (auto kind : {LaunchItemKind::agent, LaunchItemKind::daemon})
    EXPECT_EQ(fromRaw<LaunchItemKind>(toRaw(kind)), kind);
  for (auto scope : {LaunchItemScope::user, LaunchItemScope::global, LaunchItemScope::apple})
    EXPECT_EQ(fromRaw<LaunchItemScope>(toRaw(scope)), scope);
  for (auto status :
       {LaunchItemStatus::running, LaunchItemStatus::loaded, LaunchItemStatus::unloaded, LaunchItemStatus::disabled})
    EXPECT_EQ(fromRaw<LaunchItemStatus>(toRaw(status)), status);
  EXPECT_EQ(toRaw(LaunchItemKind::daemon), QStringLiteral("Daemon"));
  EXPECT_EQ(toRaw(LaunchItemScope::apple), QStringLiteral("Apple"));
  EXPECT_EQ(toRaw(LaunchItemStatus::unloaded), QStringLiteral("Unloaded"));
  EXPECT_FALSE(fromRaw<LaunchItemKind>(QStringLiteral("agent")).has_value());
}

TEST(LaunchItemTest, FieldsFromThePropertyList) {
  const QString path = QStringLiteral("/x/com.example.tool.plist");
  struct Case {
    const char* name;
    QVariantMap plist;
    QString label;
    std::optional<QString> program;
    QStringList arguments;
  };
  const QStringList args{QStringLiteral("/usr/bin/tool"), QStringLiteral("--flag")};
  const std::vector<Case> cases{
      {"no label", {}, QStringLiteral("com.example.tool"), std::nullopt, {}},
      {"label not text", map({{QStringLiteral("Label"), 7}}), QStringLiteral("com.example.tool"), std::nullopt, {}},
      {"program wins",
       map({{QStringLiteral("Label"), QStringLiteral("L")},
            {QStringLiteral("Program"), QStringLiteral("/p")},
            {QStringLiteral("ProgramArguments"), QVariant(args).toList()}}),
       QStringLiteral("L"), QStringLiteral("/p"), args},
      {"arguments only", map({{QStringLiteral("ProgramArguments"), QVariant(args).toList()}}),
       QStringLiteral("com.example.tool"), QStringLiteral("/usr/bin/tool"), args},
      {"bundle program",
       map({{QStringLiteral("BundleProgram"), QStringLiteral("Contents/MacOS/x")}}),
       QStringLiteral("com.example.tool"),
       QStringLiteral("Contents/MacOS/x"),
       {}},
      {"mixed arguments",
       map({{QStringLiteral("ProgramArguments"), QVariantList{QStringLiteral("/a"), 3}}}),
       QStringLiteral("com.example.tool"),
       std::nullopt,
       {}},
  };
  for (const auto& c : cases) {
    const LaunchItem item(c.plist, path, LaunchItemKind::agent, LaunchItemScope::user);
    EXPECT_EQ(item.label, c.label) << c.name;
    EXPECT_EQ(item.program, c.program) << c.name;
    EXPECT_EQ(item.arguments, c.arguments) << c.name;
    EXPECT_EQ(item.id(), path);
  }
}

TEST(LaunchItemTest, BooleansOnlyWhenBooleans) {
  const LaunchItem typed(map({{QStringLiteral("RunAtLoad"), true}, {QStringLiteral("Disabled"), true}}),
                         QStringLiteral("/a.plist"), LaunchItemKind::agent, LaunchItemScope::user);
  EXPECT_TRUE(typed.runAtLoad);
  EXPECT_TRUE(typed.disabledInPlist);
  EXPECT_TRUE(typed.isDisabled);
  EXPECT_FALSE(typed.isLoaded);
  EXPECT_EQ(typed.status(), LaunchItemStatus::disabled);
  const LaunchItem mistyped(
      map({{QStringLiteral("RunAtLoad"), 1}, {QStringLiteral("Disabled"), QStringLiteral("true")}}),
      QStringLiteral("/a.plist"), LaunchItemKind::agent, LaunchItemScope::user);
  EXPECT_FALSE(mistyped.runAtLoad);
  EXPECT_FALSE(mistyped.disabledInPlist);
  EXPECT_EQ(mistyped.status(), LaunchItemStatus::unloaded);
}

TEST(LaunchItemTest, KeepAliveSummary) {
  struct Case {
    std::optional<QVariant> value;
    std::optional<QString> summary;
  };
  const std::vector<Case> cases{
      {std::nullopt, std::nullopt},
      {QVariant(true), QStringLiteral("Always")},
      {QVariant(false), std::nullopt},
      {QVariant(QVariantMap{}), std::nullopt},
      {QVariant(map({{QStringLiteral("SuccessfulExit"), false}, {QStringLiteral("NetworkState"), true}})),
       QStringLiteral("When NetworkState, SuccessfulExit")},
      {QVariant(1), std::nullopt},
      {QVariant(QStringLiteral("yes")), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(LaunchItem::keepAliveSummary(c.value), c.summary);
}

TEST(LaunchItemTest, ScheduleSummary) {
  const QString dot = QStringLiteral(" \u00B7 ");
  struct Case {
    const char* name;
    QVariantMap plist;
    std::optional<QString> summary;
  };
  const QVariantMap hour = map({{QStringLiteral("Minute"), 30}, {QStringLiteral("Hour"), 3}});
  const std::vector<Case> cases{
      {"nothing", {}, std::nullopt},
      {"interval zero", map({{QStringLiteral("StartInterval"), 0}}), std::nullopt},
      {"interval text", map({{QStringLiteral("StartInterval"), QStringLiteral("60")}}), std::nullopt},
      {"interval", map({{QStringLiteral("StartInterval"), 300}}), QStringLiteral("Every 5m 00s")},
      {"interval real", map({{QStringLiteral("StartInterval"), 90.7}}), QStringLiteral("Every 1m 30s")},
      {"calendar empty dict", map({{QStringLiteral("StartCalendarInterval"), QVariantMap{}}}),
       QStringLiteral("Every minute")},
      {"calendar empty list", map({{QStringLiteral("StartCalendarInterval"), QVariantList{}}}), std::nullopt},
      {"calendar dict", map({{QStringLiteral("StartCalendarInterval"), hour}}), QStringLiteral("Hour 3 Minute 30")},
      {"calendar list",
       map({{QStringLiteral("StartCalendarInterval"),
             QVariantList{hour, map({{QStringLiteral("Weekday"), 1},
                                     {QStringLiteral("Month"), 2},
                                     {QStringLiteral("Day"), QStringLiteral("x")}})}}}),
       QStringLiteral("Hour 3 Minute 30; Month 2 Weekday 1")},
      {"calendar list with non-dictionary", map({{QStringLiteral("StartCalendarInterval"), QVariantList{hour, 5}}}),
       std::nullopt},
      {"interval and watch paths",
       map({{QStringLiteral("StartInterval"), 3600}, {QStringLiteral("WatchPaths"), QVariantList{}}}),
       QStringLiteral("Every 1h 00m") + dot + QStringLiteral("On path change")},
      {"both path keys once",
       map({{QStringLiteral("WatchPaths"), 1}, {QStringLiteral("QueueDirectories"), QVariantList{}}}),
       QStringLiteral("On path change")},
      {"all three",
       map({{QStringLiteral("StartInterval"), 5},
            {QStringLiteral("StartCalendarInterval"), QVariantMap{}},
            {QStringLiteral("QueueDirectories"), QStringLiteral("/q")}}),
       QStringLiteral("Every 5s") + dot + QStringLiteral("Every minute") + dot + QStringLiteral("On path change")},
  };
  for (const auto& c : cases) EXPECT_EQ(LaunchItem::scheduleSummary(c.plist), c.summary) << c.name;
}

TEST(LaunchItemTest, DomainFollowsKind) {
  LaunchItem daemon({}, QStringLiteral("/Library/LaunchDaemons/d.plist"), LaunchItemKind::daemon,
                    LaunchItemScope::global);
  LaunchItem agent({}, QStringLiteral("/Library/LaunchAgents/a.plist"), LaunchItemKind::agent, LaunchItemScope::global);
  LaunchItem appleAgent({}, QStringLiteral("/System/Library/LaunchAgents/a.plist"), LaunchItemKind::agent,
                        LaunchItemScope::apple);
  EXPECT_EQ(daemon.domain(501), QStringLiteral("system"));
  EXPECT_EQ(agent.domain(501), QStringLiteral("gui/501"));
  EXPECT_EQ(appleAgent.domain(0), QStringLiteral("gui/0"));
  EXPECT_EQ(agent.domain(), QStringLiteral("gui/") + QString::number(::getuid()));
}

TEST(LaunchItemTest, StatusAndSortKeys) {
  LaunchItem item(map({{QStringLiteral("Label"), QStringLiteral("Com.Example.Job")},
                       {QStringLiteral("Program"), QStringLiteral("/Applications/X/Tool")}}),
                  QStringLiteral("/p.plist"), LaunchItemKind::daemon, LaunchItemScope::global);
  EXPECT_EQ(item.labelSortKey(), QStringLiteral("com.example.job"));
  EXPECT_EQ(item.kindSortKey(), QStringLiteral("Daemon"));
  EXPECT_EQ(item.scopeSortKey(), QStringLiteral("Global"));
  EXPECT_EQ(item.programSortKey(), QStringLiteral("tool"));
  EXPECT_EQ(item.signerSortKey(), QString());
  EXPECT_EQ(item.pidSortKey(), -1);
  EXPECT_EQ(item.statusSortKey(), 2);

  item.isDisabled = true;
  EXPECT_EQ(item.statusSortKey(), 3);
  item.isLoaded = true;  // loaded wins over disabled
  EXPECT_EQ(item.status(), LaunchItemStatus::loaded);
  item.pid = 812;
  EXPECT_EQ(item.status(), LaunchItemStatus::running);
  EXPECT_EQ(item.statusSortKey(), 0);
  EXPECT_EQ(item.pidSortKey(), 812);

  SignatureInfo signature;
  signature.kind = SigningKind::developerID;
  item.signature = signature;
  EXPECT_EQ(item.signerSortKey(), QStringLiteral("Developer ID"));
  signature.teamID = QStringLiteral("TEAM1");
  item.signature = signature;
  EXPECT_EQ(item.signerSortKey(), QStringLiteral("TEAM1"));
  signature.kind = SigningKind::adhoc;
  item.signature = signature;
  EXPECT_EQ(item.signerSortKey(), QStringLiteral("Ad-hoc"));

  item.program.reset();
  EXPECT_EQ(item.programSortKey(), QString());
}

TEST(LaunchItemTest, EqualityAndHashCoverLiveFields) {
  const LaunchItem a({}, QStringLiteral("/a.plist"), LaunchItemKind::agent, LaunchItemScope::user);
  LaunchItem b = a;
  EXPECT_EQ(a, b);
  EXPECT_EQ(qHash(a), qHash(b));
  b.lastExitStatus = QStringLiteral("0");
  EXPECT_NE(a, b);
  EXPECT_NE(qHash(a), qHash(b));
}

}  // namespace
