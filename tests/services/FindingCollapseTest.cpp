/*
 * Checks how triage findings are merged, summed up and put in order. Findings of one rule about
 * one program become a single finding that combines their pids, times and evidence. Some tests
 * build findings by hand with `made`; others fill a TriageWorld with processes and listeners and
 * evaluate it, which returns findings already merged.
 */
#include <gtest/gtest.h>

#include "services/TriageRules.h"
#include "services/TriageWorld.h"

using testsupport::TriageWorld;
using R = FindingRule;

namespace {

// The key is built from the name, so two findings made with the same rule and name fall into one
// group.
Finding made(R rule, const QString& name, QList<qint32> pids, std::optional<QDateTime> timestamp,
             QList<Evidence> evidence = {}) {
  Finding f;
  f.rule = rule;
  f.key = QStringLiteral("name:") + name;
  f.processName = name;
  f.pids = pids;
  f.timestamp = timestamp;
  f.timestampLabel = QStringLiteral("Process started");
  f.evidence = evidence;
  f.subtitle = name;
  return f;
}

const QDateTime t0 = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);

// Both findings share name and pid but not the rule, so they stay apart. A group of one must come
// back equal to its input, subtitle included.
TEST(FindingCollapseTest, EmptyAndSingleGroupsAreUnchanged) {
  EXPECT_TRUE(TriageRules::collapse({}).isEmpty());
  const QList<Finding> two{made(R::adhocSigned, "a", {5}, t0), made(R::exposedListener, "a", {5}, t0)};
  EXPECT_EQ(TriageRules::collapse(two), two);
}

TEST(FindingCollapseTest, WorkersOfOneProgramMergeIntoOneFinding) {
  TriageWorld w;
  const QString exe = QStringLiteral("/opt/App/worker");
  const QList<qint32> pids{412, 97, 230};
  for (qint32 pid : pids) {
    auto& e = w.process(pid, "worker", exe, SigningKind::unsigned_);
    // The start time falls as the pid grows, so the earliest start belongs to the highest pid and
    // cannot be confused with the lowest one.
    e.startTime = w.now.addSecs(-pid);  // pid 412 started first
    // The process's own port is added before the shared 6000 but is listed after it, since the
    // ports of one process come out in order.
    w.listen(pid, "TCP", "*", quint16(7000 + pid)).listen(pid, "TCP", "*", 6000);
  }
  const auto findings = w.evaluate();
  ASSERT_EQ(findings.size(), 1);
  const Finding& f = findings.first();
  EXPECT_EQ(f.rule, R::unsignedExposed);
  EXPECT_EQ(f.pids, (QList<qint32>{97, 230, 412}));
  EXPECT_EQ(f.subtitle, QStringLiteral("worker \u00B7 3 processes \u00B7 PIDs 97, 230, 412"));
  EXPECT_EQ(f.timestamp, w.now.addSecs(-412));
  EXPECT_EQ(f.timestampLabel, QStringLiteral("Process started"));
  // Values are compared as whole texts. "*:6000, *:7412" and "*:6000, *:7097" differ, so all three
  // are kept and *:6000 appears three times. They follow the order in which the processes were
  // added, while the pids above are sorted.
  EXPECT_EQ(f.evidence, (QList<Evidence>{{"Package", "Not from a package"},
                                         {"Listening on", "*:6000, *:7412, *:6000, *:7097, *:6000, *:7230"},
                                         {"User", "alice"}}));
}

// Label and title come from the first member even when it has no time itself. The time is the
// earliest one present: none, t0 + 60 s and t0 give t0.
TEST(FindingCollapseTest, MergeKeepsFirstMemberFieldsAndEarliestPresentTimestamp) {
  Finding first = made(R::rootInbound, "svc", {30}, std::nullopt);
  first.timestampLabel = QStringLiteral("Executable written");
  first.titleOverride = QStringLiteral("kept");
  Finding second = made(R::rootInbound, "svc", {10}, t0.addSecs(60));
  second.timestampLabel = QStringLiteral("Process started");
  Finding third = made(R::rootInbound, "svc", {20}, t0);
  const auto merged = TriageRules::collapse({first, made(R::adhocSigned, "x", {1}, t0), second, third});
  ASSERT_EQ(merged.size(), 2);
  EXPECT_EQ(merged[0].pids, (QList<qint32>{10, 20, 30}));
  EXPECT_EQ(merged[0].timestamp, t0);
  EXPECT_EQ(merged[0].timestampLabel, QStringLiteral("Executable written"));
  EXPECT_EQ(merged[0].titleOverride, QStringLiteral("kept"));
  EXPECT_EQ(merged[1].rule, R::adhocSigned);  // first-appearance order

  // When no member has a time, the merged finding has none either.
  const auto none = TriageRules::collapse({made(R::rootInbound, "svc", {2}, std::nullopt),
                                           made(R::rootInbound, "svc", {1}, std::nullopt)});
  EXPECT_FALSE(none.first().timestamp.has_value());
}

TEST(FindingCollapseTest, EvidenceMergesDistinctValuesByLabel) {
  struct Case {
    QStringList values;
    const char* merged;
  };
  // Repeats are dropped before counting: a, b, a, c, d has four distinct values and needs no
  // suffix. Beyond four, the rest are only counted, so seven give "+3 more". The order is that of
  // first appearance, not alphabetical.
  const Case cases[] = {
      {{"a", "b", "c", "d"}, "a, b, c, d"},
      {{"a", "b", "a", "c", "d"}, "a, b, c, d"},
      {{"a", "b", "c", "d", "e"}, "a, b, c, d +1 more"},
      {{"e", "d", "c", "b", "a", "f", "g"}, "e, d, c, b +3 more"},
  };
  for (const auto& c : cases) {
    QList<Finding> members;
    for (const auto& value : c.values)
      members << made(R::exposedListener, "n", {1}, t0, {{"User", "alice"}, {"Listening on", value}});
    EXPECT_EQ(TriageRules::mergeEvidence(members),
              (QList<Evidence>{{"User", "alice"}, {"Listening on", QString::fromLatin1(c.merged)}}))
        << c.merged;
  }
  // Labels in order of first appearance across members.
  const QList<Finding> members{made(R::exposedListener, "n", {1}, t0, {{"B", "1"}}),
                               made(R::exposedListener, "n", {2}, t0, {{"A", "2"}, {"B", "3"}})};
  EXPECT_EQ(TriageRules::mergeEvidence(members), (QList<Evidence>{{"B", "1, 3"}, {"A", "2"}}));
}

// Up to three pids are listed. From the fourth on an ellipsis stands for the rest, while the count
// still gives the total.
TEST(FindingCollapseTest, Summary) {
  EXPECT_EQ(TriageRules::summary(QStringLiteral("Renderer"), {310, 402, 511, 640}),
            QStringLiteral("Renderer \u00B7 4 processes \u00B7 PIDs 310, 402, 511, \u2026"));
  EXPECT_EQ(TriageRules::summary(QStringLiteral("Renderer"), {310, 402, 511}),
            QStringLiteral("Renderer \u00B7 3 processes \u00B7 PIDs 310, 402, 511"));
}

// The rule's weight comes before time: "crit" leads although it has no timestamp. Among equals the
// newer goes first, then names compare without regard to case, so "a" precedes "B". "b" comes
// before "B" in the input but ends up after it, so that tie is not left to input order.
TEST(FindingCollapseTest, DisplayOrder) {
  const QList<Finding> input{
      made(R::adhocSigned, "low", {1}, t0.addSecs(500)),
      made(R::exposedListener, "b", {9}, std::nullopt),
      made(R::rootInbound, "older", {2}, t0),
      made(R::rootInbound, "Newer", {3}, t0.addSecs(10)),
      made(R::unsignedExposed, "crit", {4}, std::nullopt),
      made(R::exposedListener, "B", {8}, std::nullopt),
      made(R::exposedListener, "a", {}, std::nullopt),
      made(R::volatileLocation, "older", {2}, t0),  // ties with rootInbound above: input order
  };
  QStringList order;
  // value(0) yields 0 for an empty pid list, which is why the finding "a" appears with pid 0.
  for (const auto& f : TriageRules::sorted(input))
    order << toRaw(f.rule) + QLatin1Char(':') + f.processName + QLatin1Char(':') + QString::number(f.pids.value(0));
  EXPECT_EQ(order, (QStringList{"unsignedExposed:crit:4", "rootInbound:Newer:3", "rootInbound:older:2",
                                "volatileLocation:older:2", "adhocSigned:low:1", "exposedListener:a:0",
                                "exposedListener:B:8", "exposedListener:b:9"}));
}

// One process breaks two rules here, and the findings stay separate and in the order in which they
// were raised.
TEST(FindingCollapseTest, SameProcessRulesKeepRaisedOrder) {
  TriageWorld w;
  TriageRules::setHomeDirectory(QStringLiteral("/home/alice"));
  w.process(3, "svc", QStringLiteral("/tmp/svc"), SigningKind::developerID, 0);
  w.listen(3, "UDP", "*", 5353);
  const auto findings = w.evaluate();
  // The home folder is shared by all tests in the process. It is reset before the assertions,
  // because a failed ASSERT leaves the test at once and would skip a reset placed after it.
  TriageRules::setHomeDirectory(std::nullopt);
  ASSERT_EQ(findings.size(), 2);
  EXPECT_EQ(findings[0].rule, R::rootInbound);
  EXPECT_EQ(findings[1].rule, R::volatileLocation);
}

}  // namespace
