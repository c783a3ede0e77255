#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "support/TestSupport.h"

// The application in a real Wayland session, with weston's headless back-end as the compositor:
// Qt picks its Wayland platform from the session's variables, the window maps under the app id
// that names its desktop entry, and a logout's SIGTERM quits it cleanly.
namespace {

constexpr int kLimitMs = 120000;
const QString kSocket = QStringLiteral("quorvane-test");

// The program under test: the build's, or the installed one when the package check names it.
QString program() {
  const QString given = qEnvironmentVariable("QUORVANE_PROGRAM");
  return given.isEmpty() ? QStringLiteral(QUORVANE_BINARY_DIR "/quorvane") : given;
}

// What the client's own protocol log (WAYLAND_DEBUG) says about its main window.
struct ProtocolLog {
  QByteArray text;

  bool hasAppId(const QString& id) const {
    return text.contains(QByteArray(".set_app_id(\"") + id.toUtf8() + QByteArray("\")"));
  }
  // Mapped: the compositor placed the toplevel's surface on an output.
  bool toplevelMapped() const {
    static const QRegularExpression toplevelSurface(
        QStringLiteral(R"(get_xdg_surface\(new id xdg_surface@(\d+), wl_surface@(\d+)\))"));
    const QString log = QString::fromUtf8(text);
    for (auto it = toplevelSurface.globalMatch(log); it.hasNext();) {
      const QRegularExpressionMatch match = it.next();
      const QString xdgSurface = match.captured(1), surface = match.captured(2);
      if (log.contains(QStringLiteral("xdg_surface@%1.get_toplevel(").arg(xdgSurface)) &&
          log.contains(QStringLiteral("wl_surface@%1.enter(wl_output@").arg(surface)))
        return true;
    }
    return false;
  }
};

// The files of Qt's plugin folder that a process has mapped, each once.
QStringList loadedPlugins(qint64 pid) {
  QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
  if (!maps.open(QIODevice::ReadOnly)) return {};
  const QString folder = QLibraryInfo::path(QLibraryInfo::PluginsPath) + QLatin1Char('/');
  QStringList plugins;
  for (const QByteArray& line : maps.readAll().split('\n')) {
    const qsizetype slash = line.indexOf('/');
    if (slash < 0) continue;
    const QString path = QFile::decodeName(line.mid(slash));
    if (path.startsWith(folder) && !plugins.contains(path)) plugins.append(path);
  }
  return plugins;
}

class WaylandSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString weston = QStandardPaths::findExecutable(QStringLiteral("weston"));
    if (weston.isEmpty()) GTEST_SKIP() << "weston is not installed (scripts/setup installs it)";
    const QString plugin = QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms/libqwayland-generic.so");
    if (!QFileInfo::exists(plugin)) GTEST_SKIP() << "Qt's Wayland platform plugin is not installed (qt6-wayland)";
    ASSERT_TRUE(m_runtime.isValid() && m_home.isValid());
    QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    m_compositor.setProcessEnvironment(environment);
    m_compositor.setProcessChannelMode(QProcess::MergedChannels);
    m_compositor.start(weston, {QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--socket=") + kSocket,
                                QStringLiteral("--width=1600"), QStringLiteral("--height=1000"),
                                QStringLiteral("--idle-time=0"), QStringLiteral("--no-config")});
    const QString socket = m_runtime.path() + QLatin1Char('/') + kSocket;
    testsupport::waitUntil([&] { return QFileInfo::exists(socket) || m_compositor.state() == QProcess::NotRunning; },
                           kLimitMs);
    if (!QFileInfo::exists(socket))
      GTEST_SKIP() << "no Wayland compositor could start here: "
                   << m_compositor.readAll().trimmed().split('\n').last().toStdString();
  }

  void TearDown() override {
    if (m_app.state() != QProcess::NotRunning) {
      m_app.kill();
      m_app.waitForFinished();
    }
    if (m_compositor.state() != QProcess::NotRunning) {
      m_compositor.terminate();
      if (!m_compositor.waitForFinished(kLimitMs)) m_compositor.kill();
      m_compositor.waitForFinished();
    }
  }

  // The session a Wayland desktop gives its applications, with a home of the test's own.
  QProcessEnvironment sessionEnvironment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
      environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("HOME"), m_home.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), kSocket);
    environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    environment.insert(QStringLiteral("WAYLAND_DEBUG"), QStringLiteral("client"));
    // No shared bus: another test's window on it would take this start as a second copy.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + m_runtime.path() + QStringLiteral("/no-bus"));
    return environment;
  }

  QTemporaryDir m_runtime;
  QTemporaryDir m_home;
  QProcess m_compositor;
  QProcess m_app;
};

TEST_F(WaylandSessionTest, WindowMapsNativelyAndQuitsOnSigterm) {
  ProtocolLog log;
  m_app.setProcessEnvironment(sessionEnvironment());
  QObject::connect(&m_app, &QProcess::readyReadStandardError, [&] { log.text += m_app.readAllStandardError(); });
  m_app.start(program(), {});
  ASSERT_TRUE(m_app.waitForStarted(kLimitMs)) << program().toStdString();

  const bool mapped = testsupport::waitUntil(
      [&] { return log.toplevelMapped() || m_app.state() == QProcess::NotRunning; }, kLimitMs);
  ASSERT_TRUE(mapped && log.toplevelMapped())
      << "the window did not map; the end of its output:\n" << log.text.right(4000).toStdString();
  // Docks and compositors find the desktop entry, and so the icon, by this id.
  EXPECT_TRUE(log.hasAppId(QStringLiteral("com.velkaris.quorvane")));
  // The package check compares the Qt plugins the drawn window loaded with what the package depends on.
  if (const QString list = qEnvironmentVariable("QUORVANE_LOADED_PLUGINS"); !list.isEmpty()) {
    const QStringList plugins = loadedPlugins(m_app.processId());
    ASSERT_FALSE(plugins.isEmpty()) << "no Qt plugin is mapped into the program";
    QFile out(list);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate)) << list.toStdString();
    out.write(plugins.join(QLatin1Char('\n')).toUtf8() + '\n');
  }

  m_app.terminate();
  ASSERT_TRUE(testsupport::waitUntil([&] { return m_app.state() == QProcess::NotRunning; }, kLimitMs));
  EXPECT_EQ(m_app.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(m_app.exitCode(), 0) << log.text.right(4000).toStdString();
  // The compositor outlived its client: the client did not take the session down with it.
  EXPECT_EQ(m_compositor.state(), QProcess::Running);
}

}  // namespace
