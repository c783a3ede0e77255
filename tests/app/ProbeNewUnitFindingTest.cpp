// quorvane-probe findings raises what the window raises: a month-old unit given a drop-in today
// that runs a program from /tmp, on a real user manager.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "support/RecentDropIn.h"

namespace {

TEST(ProbeNewUnitFinding, ADropInOfTodayOnAnOldUnitIsRaised) {
  QUORVANE_START_USER_MANAGER_OR_SKIP(manager);
  QString why;
  const auto scenario = RecentDropIn::start(*manager, &why);
  if (!scenario) GTEST_SKIP() << why.toStdString();
  const auto r = manager->run(QStringLiteral(QUORVANE_BINARY_DIR "/quorvane-probe"),
                              {QStringLiteral("findings"), QStringLiteral("--json")}, 180000);
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  QJsonObject found;
  // Output that is not JSON parses to a null document, whose array is empty. The loop then runs
  // zero times, and the check on found below reports the failure.
  for (const QJsonValue& value : QJsonDocument::fromJson(r.out).array()) {
    const QJsonObject f = value.toObject();
    if (f.value(QStringLiteral("rule")).toString() != QLatin1String("newLaunchJob")) continue;
    // Other units on the machine may raise the same rule, so the pid decides which finding is
    // ours. A finding lists its pids in an array, and a match on one of them is enough.
    for (const QJsonValue& pid : f.value(QStringLiteral("pids")).toArray())
      if (pid.toInteger() == scenario->pid) found = f;
  }
  ASSERT_FALSE(found.isEmpty()) << "no new-unit finding for pid " << scenario->pid;
  EXPECT_EQ(found.value(QStringLiteral("title")).toString(), QStringLiteral("User service added today"));
  // Each piece of evidence becomes one "label: value" string. The contains check below compares
  // whole strings, so both the label and the full unit path have to match.
  QStringList evidence;
  for (const QJsonValue& e : found.value(QStringLiteral("evidence")).toArray())
    evidence << e.toObject().value(QStringLiteral("label")).toString() + QStringLiteral(": ") +
                    e.toObject().value(QStringLiteral("value")).toString();
  EXPECT_TRUE(evidence.contains(QStringLiteral("Unit File: ") + scenario->unitPath)) << evidence.join('\n').toStdString();

  // The Ask snapshot names it too: its findings are evaluated with the launch jobs.
  const auto snapshot = manager->run(QStringLiteral(QUORVANE_BINARY_DIR "/quorvane-probe"),
                                     {QStringLiteral("ask-snapshot"), QStringLiteral("--sections"), QStringLiteral("findings")},
                                     180000);
  ASSERT_EQ(snapshot.exitCode, 0) << snapshot.err.toStdString();
  bool named = false;
  // Lines are matched by both ends, leaving the text between them free. The "PID " before the
  // number matters: with pid 123, a line ending in "PID 4123" does not match, though it ends in
  // the same digits.
  for (const QString& line : QString::fromUtf8(snapshot.out).split(QLatin1Char('\n')))
    if (line.startsWith(QStringLiteral("medium | User service added today | ")) &&
        line.endsWith(QStringLiteral("PID ") + QString::number(scenario->pid)))
      named = true;
  EXPECT_TRUE(named) << snapshot.out.toStdString();
}

}  // namespace
