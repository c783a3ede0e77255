#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

#include "support/TestSupport.h"

namespace {

// What a logout sends (SIGTERM), a closed terminal (SIGHUP) and Ctrl-C (SIGINT) quit the
// application along its normal path: it leaves with status 0 instead of dying of the signal.
TEST(AppSignalsTest, QuitSignalsTakeTheNormalQuitPath) {
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(signal);
    QTemporaryDir home;
    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/cache"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // A copy of its own: on the suite's shared bus another test's window would take this start
    // as a second one and it would hand off and leave. Without a bus it meets others by a socket
    // in its own runtime folder.
    QDir(home.path()).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(home.path() + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path() + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + home.path() + QStringLiteral("/no-bus"));
    app.setProcessEnvironment(env);
    app.start(QStringLiteral(QUORVANE_BINARY_DIR "/quorvane"), {});
    ASSERT_TRUE(app.waitForStarted());
    // The chat archive's folder is made once the application is up.
    const QString chats = home.path() + QStringLiteral("/share/Quorvane/Chats");
    ASSERT_TRUE(testsupport::waitUntil([&] { return QDir(chats).exists(); }, 60000));
    ::kill(pid_t(app.processId()), signal);
    ASSERT_TRUE(app.waitForFinished(60000));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
  }
}

}  // namespace
