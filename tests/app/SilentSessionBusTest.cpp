// A session bus that takes the connection and never answers (the user manager's bus socket while the manager is
// stopped) does not hold the start: the window comes up without the bus, a second start still finds the first
// through the runtime folder, and a quit still ends it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

#include "support/BusListener.h"
#include "support/TestSupport.h"

namespace {

TEST(SilentSessionBusTest, TheWindowStartsWithoutItAndCopiesStillMeet) {
  struct Case {
    const char* name;
    bool inVariable;  // named by DBUS_SESSION_BUS_ADDRESS, or only where libdbus looks without it
  };
  for (const Case& c : {Case{"variable", true}, Case{"runtime folder", false}}) {
    SCOPED_TRACE(c.name);
    // A socket's address holds 108 bytes, less than a long TMPDIR may take.
    QTemporaryDir home(QStringLiteral("/tmp/qv-sb-XXXXXX"));
    ASSERT_TRUE(home.isValid());
    const QString runtime = home.path() + QStringLiteral("/runtime");
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("runtime")));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const BusListener bus(runtime + QStringLiteral("/bus"), false);
    ASSERT_TRUE(bus.ok());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (c.inVariable)
      env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + runtime + QStringLiteral("/bus"));
    else
      env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));

    QProcess first;
    first.setProcessEnvironment(env);
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(QStringLiteral(QUORVANE_BINARY_DIR "/quorvane"), {});
    ASSERT_TRUE(first.waitForStarted());
    // Up: it listens for later starts in its runtime folder and has made its chat archive's folder.
    const QString instance = runtime + QStringLiteral("/quorvane.instance");
    const QString chats = home.path() + QStringLiteral("/share/Quorvane/Chats");
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return first.state() != QProcess::Running || (QFileInfo::exists(instance) && QDir(chats).exists()); }, 120000));
    ASSERT_EQ(first.state(), QProcess::Running) << "the window ended with status " << first.exitCode();
    ASSERT_TRUE(QFileInfo::exists(instance) && QDir(chats).exists()) << "the window did not come up";

    // A second start hands its request to the first and leaves.
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(QUORVANE_BINARY_DIR "/quorvane"), {});
    ASSERT_TRUE(second.waitForStarted());
    ASSERT_TRUE(second.waitForFinished(120000)) << "the second start did not leave";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    ::kill(pid_t(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(120000)) << "the window did not end after a quit";
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
  }
}

}  // namespace
