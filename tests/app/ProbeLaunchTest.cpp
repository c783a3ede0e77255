/*
 * Runs the built quorvane-probe as a child process against a temporary home folder and checks the
 * JSON array it prints. Both tests take the same path: fill the folder, start the probe with HOME
 * and XDG_CONFIG_HOME pointing there, wait for its exit, then index by label the items whose
 * plistPath lies under that folder. That filter keeps whatever else the probe lists on the host
 * out of the counts. One test compares the fields of fixture units, the other the reason given for
 * files that cannot be read normally.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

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
  // Autostart entries may be limited to certain desktops, so a fixed value keeps the result from
  // depending on the session the test runs in.
  env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
  probe.setProcessEnvironment(env);
  probe.start(QStringLiteral(QUORVANE_BINARY_DIR "/quorvane-probe"), {QStringLiteral("launch"), QStringLiteral("--json")});
  ASSERT_TRUE(probe.waitForFinished(120000));
  ASSERT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(probe.readAllStandardOutput(), &error);
  // A failed parse gives a document whose array is empty, and the loop below would then check
  // nothing.
  ASSERT_EQ(error.error, QJsonParseError::NoError);
  ASSERT_TRUE(document.isArray());

  QHash<QString, QJsonObject> mine;
  for (const QJsonValue& value : document.array()) {
    const QJsonObject item = value.toObject();
    // The keys are required of each item, the host's own included, and a key that is present with
    // a null value passes.
    for (const char* key : {"label", "kind", "scope", "plistPath", "program", "arguments", "runAtLoad", "keepAlive",
                            "schedule", "disabledInPlist", "isDisabled", "isLoaded", "pid", "lastExitStatus",
                            "signature", "status"})
      EXPECT_TRUE(item.contains(QLatin1String(key))) << key;
    if (item.value(QStringLiteral("plistPath")).toString().startsWith(config))
      mine.insert(item.value(QStringLiteral("label")).toString(), item);
  }
  // Items are keyed by label, so two with the same label would count once. The check also matters
  // because value() returns an empty object for a label that is absent.
  ASSERT_EQ(mine.size(), 4);
  const QJsonObject agent = mine.value(QStringLiteral("my-agent.service"));
  EXPECT_EQ(agent.value(QStringLiteral("kind")).toString(), QStringLiteral("Agent"));
  EXPECT_EQ(agent.value(QStringLiteral("scope")).toString(), QStringLiteral("User"));
  EXPECT_EQ(agent.value(QStringLiteral("plistPath")).toString(), config + QStringLiteral("/systemd/user/my-agent.service"));
  EXPECT_EQ(agent.value(QStringLiteral("keepAlive")).toString(), QStringLiteral("on-abnormal"));
  const QJsonObject quoted = mine.value(QStringLiteral("quoted.desktop"));
  // The space in the path survives only if the command is split by its quotes and not at each
  // blank.
  EXPECT_EQ(quoted.value(QStringLiteral("program")).toString(), QStringLiteral("/opt/My App/bin/app"));
  EXPECT_EQ(quoted.value(QStringLiteral("arguments")).toArray().size(), 5);
  EXPECT_TRUE(quoted.value(QStringLiteral("runAtLoad")).toBool());
  // A missing key yields Undefined, for which isNull() is false, so the probe has to write an
  // explicit null.
  EXPECT_TRUE(quoted.value(QStringLiteral("pid")).isNull());
  EXPECT_TRUE(mine.value(QStringLiteral("hidden-by-user.desktop")).value(QStringLiteral("isDisabled")).toBool());
}

// Unit files that cannot be read are listed with the reason, in the text and the JSON; the probe never
// opens a FIFO (it would block) and reads no more than its limit. A file only root may read is refused
// to anyone else: as root the probe runs as nobody.
TEST(ProbeLaunch, UnreadableUnitsAreListedWithTheirReason) {
  // Root passes ordinary permission checks, so a file mode alone would not make a unit unreadable
  // to it.
  const bool root = ::geteuid() == 0;
  const QString probePath = QStringLiteral(QUORVANE_BINARY_DIR "/quorvane-probe");
  if (root && !QFileInfo(QStringLiteral("/usr/bin/setpriv")).isExecutable()) GTEST_SKIP() << "setpriv is not installed";
  if (root && !testsupport::othersCanReach(probePath)) GTEST_SKIP() << "nobody cannot reach " << probePath.toStdString();
  const QString shared = root ? testsupport::folderOthersCanReach() : QDir::tempPath();
  if (shared.isEmpty()) GTEST_SKIP() << "no folder every account can reach";
  QTemporaryDir home(shared + QStringLiteral("/qv-unreadable-XXXXXX"));
  ASSERT_TRUE(home.isValid());
  // QTemporaryDir creates its folder for the owner alone; the other account needs to pass through
  // it.
  ASSERT_EQ(::chmod(QFile::encodeName(home.path()).constData(), 0755), 0);
  const QString units = home.filePath(QStringLiteral("config/systemd/user"));
  ASSERT_TRUE(QDir().mkpath(units));
  // A failed ASSERT in here leaves only the lambda: the test is marked failed but goes on. The
  // mode is set last, since the file must be writable first.
  auto write = [&units](const char* name, const QByteArray& text, int mode) {
    const QString path = units + QLatin1Char('/') + QString::fromUtf8(name);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
  };
  write("ok.service", "[Service]\nExecStart=/bin/true\n", 0644);
  // Mode 0 refuses even the owner when the test is not root; with root as owner, 0600 is enough to
  // refuse nobody.
  write("secret.service", "[Service]\nExecStart=/bin/true\n", root ? 0600 : 0);
  // 2 << 20 is 2097152, so the comment line alone takes 2 MiB while the unit's settings stay
  // valid.
  write("huge.service", "[Service]\nExecStart=/bin/true\n# " + QByteArray(2 << 20, 'x') + "\n", 0644);
  ASSERT_EQ(::mkfifo(QFile::encodeName(units + QStringLiteral("/fifo.service")).constData(), 0644), 0);
  // A linked unit whose file was removed since (an alias to another name would name that unit instead).
  ASSERT_TRUE(QFile::link(home.filePath(QStringLiteral("removed/gone.service")), units + QStringLiteral("/gone.service")));

  QProcess probe;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("HOME"), home.path());
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
  // Without the bus address and the runtime folder the probe has no pointer to a running user
  // manager, so the states come from the files.
  env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
  env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
  probe.setProcessEnvironment(env);
  // The other account may have no access to the folder the test was started in.
  probe.setWorkingDirectory(QStringLiteral("/"));
  const QStringList args{QStringLiteral("launch"), QStringLiteral("--json")};
  // setpriv replaces itself with the probe, so the exit code and output read below are the probe's
  // own.
  if (root)
    probe.start(QStringLiteral("/usr/bin/setpriv"), QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                                                 QStringLiteral("--clear-groups"), probePath} + args);
  else
    probe.start(probePath, args);
  ASSERT_TRUE(probe.waitForFinished(120000));
  ASSERT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
  QHash<QString, QJsonObject> mine;
  for (const QJsonValue& value : QJsonDocument::fromJson(probe.readAllStandardOutput()).array())
    if (value.toObject().value(QStringLiteral("plistPath")).toString().startsWith(units))
      mine.insert(value.toObject().value(QStringLiteral("label")).toString(), value.toObject());

  struct Case {
    const char* label;
    const char* unreadable;
    const char* state;  // its beginning
  };
  const QList<Case> cases{
      {"ok.service", "", "static"},
      {"secret.service", "permission denied", "unreadable (permission denied)"},
      {"fifo.service", "a FIFO", "unreadable (a FIFO)"},
      {"gone.service", "a dangling link", "unreadable (a dangling link)"},
      {"huge.service", "", "too large"},
  };
  // Equal sizes, with each label checked below, rule out both a dropped file and an extra one.
  ASSERT_EQ(mine.size(), cases.size());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const QJsonObject item = mine.value(QString::fromUtf8(c.label));
    // An absent key also reads as an empty string, so the cases with "" accept either form.
    EXPECT_EQ(item.value(QStringLiteral("unreadable")).toString(), QString::fromUtf8(c.unreadable));
    EXPECT_TRUE(item.value(QStringLiteral("state")).toString().startsWith(QString::fromUtf8(c.state)))
        << item.value(QStringLiteral("state")).toString().toStdString();
  }
  EXPECT_TRUE(mine.value(QStringLiteral("huge.service")).value(QStringLiteral("tooLarge")).toBool());
}

}  // namespace
