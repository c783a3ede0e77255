/*
 * Pins down the fixed vocabulary of findings: the raw values, titles and severities of the rules,
 * the order of severities, and what identifies a Finding. Raw values must survive a round trip,
 * and a finding's id is built from its rule's raw value, so renaming one changes ids as well.
 * Equality and hashing are checked apart from the id, because two findings can share an id and
 * still differ.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "models/Finding.h"
#include "models/LaunchJobInfo.h"
#include "models/Severity.h"

namespace {

TEST(FindingRuleTest, RawValuesRoundTripExactly) {
  // A new rule must raise this count, and it needs a row in the severity table below, which lists
  // its rules by hand and would not notice one left out.
  ASSERT_EQ(allFindingRules().size(), 10);
  for (FindingRule rule : allFindingRules()) {
    EXPECT_EQ(fromRaw<FindingRule>(toRaw(rule)), rule);
    EXPECT_FALSE(title(rule).isEmpty());
    EXPECT_FALSE(body(rule).isEmpty());
  }
  EXPECT_EQ(toRaw(FindingRule::rootInbound), QStringLiteral("rootInbound"));
  EXPECT_EQ(fromRaw<FindingRule>(QStringLiteral("rootInbound")), FindingRule::rootInbound);
  // Matching is case-sensitive, and an unknown or empty string gives no value instead of a default
  // rule.
  EXPECT_EQ(fromRaw<FindingRule>(QStringLiteral("RootInbound")), std::nullopt);
  EXPECT_EQ(fromRaw<FindingRule>(QString()), std::nullopt);
}

TEST(FindingRuleTest, SeveritiesAndTitles) {
  struct Case {
    FindingRule rule;
    Severity severity;
    const char* title;
  };
  const Case cases[] = {
      {FindingRule::unsignedExposed, Severity::critical, "Unpackaged binary listening on all interfaces"},
      {FindingRule::signatureUnverified, Severity::critical, "Executable could not be verified"},
      {FindingRule::binaryReplacedWhileRunning, Severity::medium, "Executable changed while the process was running"},
      {FindingRule::debugPortExposed, Severity::medium, "Debug port exposed to local network"},
      {FindingRule::rootInbound, Severity::medium, "Root process with inbound sockets"},
      {FindingRule::newLaunchJob, Severity::medium, "Service added recently"},
      {FindingRule::volatileLocation, Severity::medium, "Executable running from a temporary location"},
      {FindingRule::adhocSigned, Severity::low, "Binary from no package"},
      {FindingRule::noHardenedRuntime, Severity::low, "Third-party package binary without full hardening"},
      {FindingRule::exposedListener, Severity::low, "Service reachable from your local network"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(severity(c.rule), c.severity) << c.title;
    EXPECT_EQ(title(c.rule), QString::fromUtf8(c.title));
  }
}

TEST(SeverityTest, RawValuesAndOrder) {
  EXPECT_EQ(toRaw(Severity::critical), 0);
  EXPECT_EQ(toRaw(Severity::low), 2);
  EXPECT_EQ(fromRaw<Severity>(1), Severity::medium);
  EXPECT_EQ(fromRaw<Severity>(3), std::nullopt);
  // The most severe level has the lowest raw value, so an ascending sort puts critical findings
  // first. Raw value 3 is one past the end and must be refused.
  EXPECT_LT(Severity::critical, Severity::medium);
  EXPECT_LT(Severity::medium, Severity::low);
  EXPECT_EQ(allSeverities(), (QList<Severity>{Severity::critical, Severity::medium, Severity::low}));
}

// The key is passed in ready-made, with its "path:" or "name:" prefix, because id() only joins it
// to the rule with a hash sign.
Finding finding(FindingRule rule, const QString& key, const QString& name) {
  Finding f;
  f.rule = rule;
  f.key = key;
  f.processName = name;
  f.pids = {812};
  return f;
}

TEST(FindingTest, IdIsRuleHashKeyAndIgnoresOtherFields) {
  Finding a = finding(FindingRule::adhocSigned, QStringLiteral("path:/usr/bin/tool"), QStringLiteral("tool"));
  a.path = QStringLiteral("/usr/bin/tool");
  EXPECT_EQ(a.id(), QStringLiteral("adhocSigned#path:/usr/bin/tool"));

  Finding b = a;
  // Changing only the date makes the two findings unequal while the id stays the same, so the id
  // can follow one finding across updates.
  b.firstSeen = QDateTime::fromSecsSinceEpoch(1000, Qt::UTC);
  EXPECT_NE(a, b);
  EXPECT_NE(qHash(a), qHash(b));
  EXPECT_EQ(a.id(), b.id());

  // Two path-less processes of one name under one rule share an id.
  Finding n1 = finding(FindingRule::exposedListener, QStringLiteral("name:helper"), QStringLiteral("helper"));
  Finding n2 = n1;
  n2.pids = {900};
  EXPECT_EQ(n1.id(), n2.id());
  EXPECT_NE(n1, n2);
  EXPECT_FALSE(n1.path.has_value());
}

TEST(FindingTest, TitlePrefersOverride) {
  Finding f = finding(FindingRule::newLaunchJob, QStringLiteral("name:x"), QStringLiteral("x"));
  EXPECT_EQ(f.title(), QStringLiteral("Service added recently"));
  f.titleOverride = QStringLiteral("User service added today");
  EXPECT_EQ(f.title(), QStringLiteral("User service added today"));
}

TEST(LaunchJobInfoTest, EqualityCoversEveryField) {
  LaunchJobInfo a{QStringLiteral("com.example.agent"), QStringLiteral("/Library/LaunchAgents/a.plist"), {}};
  LaunchJobInfo b = a;
  EXPECT_EQ(a, b);
  // The epoch is a real date even though its count of seconds is zero, so it must not compare
  // equal to the unset date in a.
  b.modified = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
  EXPECT_NE(a, b);
  // The set drops the second a but keeps b, which needs the hash and the equality to agree.
  EXPECT_EQ(QSet<LaunchJobInfo>({a, b, a}).size(), 2);
}

}  // namespace
