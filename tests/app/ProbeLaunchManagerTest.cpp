#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "support/TestSupport.h"
#include "support/UserManagerHarness.h"

namespace {

// What the manager itself says of a unit.
QString shown(const UserManagerHarness& manager, const QString& unit, const QString& property) {
  return QString::fromUtf8(
      manager.systemctl({QStringLiteral("show"), QStringLiteral("-P"), property, QStringLiteral("--"), unit}).out.trimmed());
}

QHash<QString, QJsonObject> probeLaunch(const UserManagerHarness& manager, bool withBus, QString* error) {
  QProcessEnvironment env = manager.environment();
  if (!withBus) env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));  // the manager's private socket alone
  QProcess probe;
  probe.setProcessEnvironment(env);
  probe.start(QStringLiteral(QUORVANE_BINARY_DIR "/quorvane-probe"), {QStringLiteral("launch"), QStringLiteral("--json")});
  QHash<QString, QJsonObject> items;
  if (!probe.waitForFinished(120000) || probe.exitCode() != 0) {
    *error = QString::fromUtf8(probe.readAllStandardError());
    return items;
  }
  const QJsonDocument document = QJsonDocument::fromJson(probe.readAllStandardOutput());
  for (const QJsonValue& value : document.array())
    if (value.toObject().value(QStringLiteral("kind")).toString() == QLatin1String("Agent"))
      items.insert(value.toObject().value(QStringLiteral("label")).toString(), value.toObject());
  return items;
}

struct UnitCase {
  const char* name;
  const char* text;       // written to the user's unit folder (a masked one to the data folder, since the mask is
                          // a link of the same name in the unit folder); null: made otherwise (see below)
  const char* action;     // what is done to it once the manager read it: "start", "start-no-block", "mask", ""
  const char* state;      // what the probe must say: the state's first words
};

const UnitCase kUnits[] = {
    {"run.service", "[Service]\nExecStart=/bin/sleep 600\n", "start", "running (pid "},
    {"fail.service", "[Service]\nType=oneshot\nExecStart=/bin/sh -c 'exit 3'\n", "start", "failed (exit-code, status 3)"},
    {"loop.service", "[Service]\nExecStart=/bin/false\nRestart=always\nRestartSec=600\n", "start-no-block",
     "activating (auto-restart)"},
    {"done.service", "[Service]\nType=oneshot\nRemainAfterExit=yes\nExecStart=/bin/true\n", "start", "exited"},
    {"hidden.service", "[Service]\nExecStart=/bin/sleep 600\n", "mask", "masked"},
    {"plain.service", "[Service]\nExecStart=/bin/sleep 600\n", "", "static"},
    {"noexec.service", "[Service]\nType=simple\n", "start", "broken (bad setting)"},
    // a name systemd ignores must neither be asked for nor blind the others
    {"@x.service", "", "", nullptr},
    {"-evil.service", "[Service]\nExecStart=/bin/sleep 600\n", "start", "running (pid "},
    // an odd number of trailing backslashes continues the line: the manager runs one command, not two
    {"disguise.service", "[Service]\nExecStart=/bin/sleep 601 \\\\\\\nExecStart=/bin/sleep 9996\n", "start-no-block",
     nullptr},
    // the instance name is not an argument sleep takes ("sleep 600 one" fails at once)
    {"tpl@.service", "[Unit]\nDescription=instance %i\n[Service]\nExecStart=/bin/sleep 600\n", "", "template"},
    {"tpl@one.service", nullptr, "start", "running (pid "},
};

TEST(ProbeLaunchManager, SaysWhatTheManagerSaysOfEveryUnit) {
  QUORVANE_START_USER_MANAGER_OR_SKIP(manager);
  // A folder of the search path other than the configuration one.
  const QString data = manager->dataHome() + QStringLiteral("/systemd/user");
  ASSERT_TRUE(QDir().mkpath(data));
  for (const UnitCase& c : kUnits) {
    if (!c.text) continue;
    if (QByteArray(c.action) == "mask") {
      QFile f(data + QLatin1Char('/') + QString::fromUtf8(c.name));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(c.text) >= 0) << c.name;
    } else {
      ASSERT_TRUE(manager->writeUnit(QString::fromUtf8(c.name), c.text)) << c.name;
    }
  }
  {
    QFile f(data + QStringLiteral("/data.service"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Service]\nExecStart=/bin/sleep 600\n");
  }
  ASSERT_TRUE(manager->reload());
  for (const UnitCase& c : kUnits) {
    const QString name = QString::fromUtf8(c.name);
    const QString action = QString::fromUtf8(c.action);
    if (action == QLatin1String("start"))
      manager->systemctl({QStringLiteral("start"), QStringLiteral("--"), name});
    else if (action == QLatin1String("start-no-block"))
      manager->systemctl({QStringLiteral("start"), QStringLiteral("--no-block"), QStringLiteral("--"), name});
    else if (action == QLatin1String("mask")) {
      ASSERT_EQ(manager->systemctl({QStringLiteral("mask"), QStringLiteral("--"), name}).exitCode, 0) << c.name;
    }
  }
  // A transient unit nobody wrote a file for.
  const auto transient = manager->run(QStringLiteral("systemd-run"),
      {QStringLiteral("--user"), QStringLiteral("--unit=qvtransient"), QStringLiteral("/bin/sleep"), QStringLiteral("600")});
  ASSERT_EQ(transient.exitCode, 0) << transient.err.toStdString();
  ASSERT_TRUE(testsupport::waitUntil([&] {
    return shown(*manager, QStringLiteral("loop.service"), QStringLiteral("SubState")) == QLatin1String("auto-restart");
  }));

  for (const bool withBus : {true, false}) {
    if (withBus && manager->busAddress().isEmpty()) continue;
    SCOPED_TRACE(withBus ? "over the user bus" : "over the private socket");
    QString error;
    const auto items = probeLaunch(*manager, withBus, &error);
    ASSERT_FALSE(items.isEmpty()) << error.toStdString();
    EXPECT_FALSE(items.contains(QStringLiteral("@x.service")) &&
                 items.value(QStringLiteral("@x.service")).value(QStringLiteral("state")).toString().startsWith(
                     QLatin1String("running")));
    for (const UnitCase& c : kUnits) {
      if (!c.state) continue;
      const QString name = QString::fromUtf8(c.name);
      SCOPED_TRACE(c.name);
      ASSERT_TRUE(items.contains(name));
      const QJsonObject item = items.value(name);
      const QString state = item.value(QStringLiteral("state")).toString();
      EXPECT_TRUE(state.startsWith(QString::fromUtf8(c.state))) << state.toStdString();
      const QString mainPid = shown(*manager, name, QStringLiteral("MainPID"));
      if (mainPid != QLatin1String("0")) {
        EXPECT_EQ(item.value(QStringLiteral("pid")).toInt(), mainPid.toInt());
      } else {
        EXPECT_TRUE(item.value(QStringLiteral("pid")).isNull());
      }
      const QString loadState = item.value(QStringLiteral("loadState")).toString();
      if (!loadState.isEmpty()) { EXPECT_EQ(loadState, shown(*manager, name, QStringLiteral("LoadState"))); }
    }
    // The command the manager runs, not the one a naive reading shows.
    const QJsonObject disguise = items.value(QStringLiteral("disguise.service"));
    const QJsonArray starts = disguise.value(QStringLiteral("starts")).toArray();
    ASSERT_EQ(starts.size(), 1);
    EXPECT_EQ(starts.first().toArray().first().toString(), QStringLiteral("/bin/sleep"));
    EXPECT_EQ(starts.first().toArray().at(1).toString(), QStringLiteral("601"));

    ASSERT_TRUE(items.contains(QStringLiteral("qvtransient.service")));
    EXPECT_EQ(items.value(QStringLiteral("qvtransient.service")).value(QStringLiteral("pid")).toInt(),
              shown(*manager, QStringLiteral("qvtransient.service"), QStringLiteral("MainPID")).toInt());
    ASSERT_TRUE(items.contains(QStringLiteral("data.service")));
    EXPECT_EQ(items.value(QStringLiteral("data.service")).value(QStringLiteral("plistPath")).toString(),
              data + QStringLiteral("/data.service"));
  }
}

// A unit whose ExecStart= is a script that exec's a packaged program: the probe names the script, judged as such, and
// the program it runs now beside it, over the bus and over the manager's private socket alike.
TEST(ProbeLaunchManager, AScriptUnitIsNamedByItsScript) {
  QUORVANE_START_USER_MANAGER_OR_SKIP(manager);
  const QString sleep = QFileInfo::exists(QStringLiteral("/usr/bin/sleep")) ? QStringLiteral("/usr/bin/sleep")
                                                                            : QStringLiteral("/bin/sleep");
  const QString script = manager->home() + QStringLiteral("/payload/evil.sh");
  ASSERT_TRUE(QDir().mkpath(manager->home() + QStringLiteral("/payload")));
  {
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\nexec " + sleep.toUtf8() + " 1001\n");
    f.close();
    ASSERT_TRUE(f.setPermissions(f.permissions() | QFileDevice::ExeOwner));
  }
  ASSERT_TRUE(manager->writeUnit(QStringLiteral("evil.service"), "[Service]\nExecStart=" + script.toUtf8() + "\n"));
  ASSERT_TRUE(manager->reload());
  ASSERT_EQ(manager->systemctl({QStringLiteral("start"), QStringLiteral("evil.service")}).exitCode, 0);
  const QString image = QFileInfo(sleep).canonicalFilePath();
  for (const bool withBus : {true, false}) {
    SCOPED_TRACE(withBus ? "over the bus" : "over the private socket");
    if (withBus && manager->busAddress().isEmpty()) continue;
    QString error;
    QJsonObject item;
    ASSERT_TRUE(testsupport::waitUntil([&] {
      item = probeLaunch(*manager, withBus, &error).value(QStringLiteral("evil.service"));
      return item.value(QStringLiteral("nowRunning")).toString() == image;
    })) << error.toStdString();
    EXPECT_EQ(item.value(QStringLiteral("program")).toString(), script);
    EXPECT_EQ(item.value(QStringLiteral("signature")).toString(), QStringLiteral("No package"));
    EXPECT_NE(item.value(QStringLiteral("nowRunningSignature")).toString(), QStringLiteral("No package"));
  }
}

}  // namespace
