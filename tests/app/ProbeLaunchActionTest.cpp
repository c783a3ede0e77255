// quorvane-probe launch-action runs the window's own action path on a real user manager and
// prints the outcome with the item's state afterwards.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "support/UserManagerHarness.h"

namespace {

QJsonObject runProbe(const UserManagerHarness& manager, const QStringList& args, int* status) {
  const auto r = manager.run(QStringLiteral(QUORVANE_BINARY_DIR "/quorvane-probe"),
                             QStringList{QStringLiteral("launch-action")} + args + QStringList{QStringLiteral("--json")});
  *status = r.exitCode;
  // Nothing of it outlives it: a copy forked on a reading thread that never executed would wait forever.
  EXPECT_TRUE(r.leftBehind.isEmpty()) << r.leftBehind.size() << " processes of the probe outlived it";
  return QJsonDocument::fromJson(r.out).object();
}

TEST(ProbeLaunchAction, StartsStopsAndRemovesThroughTheStore) {
  QUORVANE_START_USER_MANAGER_OR_SKIP(manager);
  ASSERT_TRUE(manager->writeUnit(QStringLiteral("job.service"),
                                 "[Service]\nExecStart=/bin/sleep 1000\n[Install]\nWantedBy=default.target\n"));
  ASSERT_TRUE(manager->writeUnit(QStringLiteral("job.timer"), "[Timer]\nOnActiveSec=1h\n[Install]\nWantedBy=timers.target\n"));
  ASSERT_TRUE(manager->reload());
  struct Case {
    const char* action;
    const char* outcome;
    bool listedAfter;
    bool runningAfter;
    const char* timer;  // the timer's ActiveState UnitFileState afterwards
  };
  const Case cases[] = {
      {"load", "succeeded", true, true, "active enabled"},
      {"unload", "succeeded", true, false, "inactive disabled"},
      {"remove", "succeeded", false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    int status = -1;
    const QJsonObject out = runProbe(*manager, {QString::fromLatin1(c.action), QStringLiteral("job.service")}, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out.value("outcome").toString(), QString::fromLatin1(c.outcome)) << out.value("message").toString().toStdString();
    EXPECT_EQ(out.value("after").isObject(), c.listedAfter);
    if (c.listedAfter) {
      EXPECT_EQ(out.value("after").toObject().value("isLoaded").toBool(), c.runningAfter);
    }
    const auto timer = manager->systemctl({QStringLiteral("show"), QStringLiteral("--property=ActiveState,UnitFileState"),
                                           QStringLiteral("--value"), QStringLiteral("job.timer")});
    if (*c.timer) {
      EXPECT_EQ(QString::fromUtf8(timer.out).simplified(), QString::fromLatin1(c.timer));
    }
  }
  // A unit file whose name systemd rejects is listed, but no action runs on it: the probe says why.
  const QString rejected = QStringLiteral("evil\u202Eecivres.service");
  ASSERT_TRUE(manager->writeUnit(rejected, "[Service]\nExecStart=/bin/sleep 1000\n"));
  int status = -1;
  for (const char* action : {"load", "unload", "remove"}) {
    SCOPED_TRACE(action);
    const QJsonObject out = runProbe(*manager, {QString::fromLatin1(action), rejected}, &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out.value("outcome").toString(), "failed");
    EXPECT_TRUE(out.value("message").toString().startsWith("systemd does not accept this name"))
        << out.value("message").toString().toStdString();
    EXPECT_TRUE(out.value("after").isObject());  // still there
  }
  // A label nothing lists, and a bad action word.
  runProbe(*manager, {QStringLiteral("load"), QStringLiteral("gone.service")}, &status);
  EXPECT_EQ(status, 1);
  runProbe(*manager, {QStringLiteral("launch"), QStringLiteral("job.service")}, &status);
  EXPECT_EQ(status, 2);
}

}  // namespace
