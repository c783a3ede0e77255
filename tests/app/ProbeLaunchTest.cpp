#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "support/TestSupport.h"

namespace {

// quorvane-probe launch --json reads the user's folders from XDG_CONFIG_HOME, as the app does.
TEST(ProbeLaunch, ListsTheUsersUnitsAndEntriesFromTheConfigFolder) {
  QTemporaryDir home;
  const QString config = home.filePath(QStringLiteral("config"));
  testsupport::copyFixture(QStringLiteral("systemd/home/.config"), config);

  QProcess probe;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("HOME"), home.path());
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
  env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
  probe.setProcessEnvironment(env);
  probe.start(QStringLiteral(QUORVANE_BINARY_DIR "/quorvane-probe"), {QStringLiteral("launch"), QStringLiteral("--json")});
  ASSERT_TRUE(probe.waitForFinished(120000));
  ASSERT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(probe.readAllStandardOutput(), &error);
  ASSERT_EQ(error.error, QJsonParseError::NoError);
  ASSERT_TRUE(document.isArray());

  QHash<QString, QJsonObject> mine;
  for (const QJsonValue& value : document.array()) {
    const QJsonObject item = value.toObject();
    for (const char* key : {"label", "kind", "scope", "plistPath", "program", "arguments", "runAtLoad", "keepAlive",
                            "schedule", "disabledInPlist", "isDisabled", "isLoaded", "pid", "lastExitStatus",
                            "signature", "status"})
      EXPECT_TRUE(item.contains(QLatin1String(key))) << key;
    if (item.value(QStringLiteral("plistPath")).toString().startsWith(config))
      mine.insert(item.value(QStringLiteral("label")).toString(), item);
  }
  ASSERT_EQ(mine.size(), 4);
  const QJsonObject agent = mine.value(QStringLiteral("my-agent.service"));
  EXPECT_EQ(agent.value(QStringLiteral("kind")).toString(), QStringLiteral("Agent"));
  EXPECT_EQ(agent.value(QStringLiteral("scope")).toString(), QStringLiteral("User"));
  EXPECT_EQ(agent.value(QStringLiteral("plistPath")).toString(), config + QStringLiteral("/systemd/user/my-agent.service"));
  EXPECT_EQ(agent.value(QStringLiteral("keepAlive")).toString(), QStringLiteral("on-abnormal"));
  const QJsonObject quoted = mine.value(QStringLiteral("quoted.desktop"));
  EXPECT_EQ(quoted.value(QStringLiteral("program")).toString(), QStringLiteral("/opt/My App/bin/app"));
  EXPECT_EQ(quoted.value(QStringLiteral("arguments")).toArray().size(), 5);
  EXPECT_TRUE(quoted.value(QStringLiteral("runAtLoad")).toBool());
  EXPECT_TRUE(quoted.value(QStringLiteral("pid")).isNull());
  EXPECT_TRUE(mine.value(QStringLiteral("hidden-by-user.desktop")).value(QStringLiteral("isDisabled")).toBool());
}

}  // namespace
