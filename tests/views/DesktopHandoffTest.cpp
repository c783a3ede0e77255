#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "support/TestSupport.h"
#include "views/kit/AlertDialog.h"
#include "views/kit/DesktopHandoff.h"
#include "views/kit/ProcessActionsMenu.h"

namespace {

// With no launcher, no browser and no file manager on this machine (an empty PATH and no such
// service on the session bus), a reveal or an opened link says what was missing in an alert
// over the window the user acted in.
class NoLauncher {
 public:
  NoLauncher() : m_path(qgetenv("PATH")) {
    qputenv("PATH", m_empty.path().toUtf8());
    for (const char* name : {"BROWSER", "DEFAULT_BROWSER"}) {
      m_saved.append({name, qgetenv(name)});
      qunsetenv(name);
    }
  }
  ~NoLauncher() {
    qputenv("PATH", m_path);
    for (const auto& [name, value] : m_saved)
      if (!value.isEmpty()) qputenv(name, value);
  }

 private:
  QTemporaryDir m_empty;
  QByteArray m_path;
  QList<QPair<const char*, QByteArray>> m_saved;
};

AlertDialog* failureOver(QWidget& window) {
  return window.findChild<AlertDialog*>(QStringLiteral("handoffFailure"));
}

TEST(DesktopHandoff, FailuresAreToldOverTheirWindow) {
  NoLauncher none;
  const QString path = QStringLiteral("/usr/bin/my_\u202Etool");
  struct Case {
    const char* name;
    std::function<void(QWidget*)> act;
    QString message;
  };
  const QUrl url(QStringLiteral("http://localhost:8080"));
  const Case cases[] = {
      {"open in browser", [url](QWidget* from) { DesktopHandoff::openUrl(url, from); }, DesktopHandoff::openFailure(url)},
      {"reveal", [path](QWidget* from) { DesktopHandoff::reveal(path, from); }, DesktopHandoff::revealFailure(path)},
      {"reveal from a menu", [path](QWidget*) { ProcessActionsMenu::reveal(path); }, DesktopHandoff::revealFailure(path)},
  };
  for (const Case& c : cases) {
    QWidget window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window)) << c.name;
    c.act(&window);
    ASSERT_TRUE(testsupport::waitUntil([&] { return failureOver(window) != nullptr; }, 20000)) << c.name;
    AlertDialog* alert = failureOver(window);
    EXPECT_EQ(alert->spec().message, c.message) << c.name;
    EXPECT_EQ(alert->spec().title, QStringLiteral("Action Failed")) << c.name;
    EXPECT_FALSE(alert->shownMessage().contains(QChar(0x202E))) << c.name;
    alert->reject();
  }
  EXPECT_TRUE(DesktopHandoff::revealFailure(path).contains(QStringLiteral("no file manager answered")));
  EXPECT_TRUE(DesktopHandoff::openFailure(url).contains(QStringLiteral("no web browser")));
}

// A session bus whose socket takes connections and never answers (a stopped user manager holding it before the bus
// started): the reveal does not wait on it on the window's thread, and the failure is still told.
TEST(DesktopHandoff, ASilentSessionBusDoesNotHoldTheWindow) {
  NoLauncher none;
  // A socket's address holds 108 bytes, less than a long TMPDIR may take.
  QTemporaryDir dir(QStringLiteral("/tmp/qv-bus-XXXXXX"));
  ASSERT_TRUE(dir.isValid());
  const QByteArray socketPath = QFile::encodeName(dir.filePath(QStringLiteral("bus")));
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(size_t(socketPath.size()), sizeof address.sun_path);
  std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 8), 0);
  const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + socketPath);
  const QString path = QStringLiteral("/usr/bin/some tool");
  QWidget window;
  window.show();
  DesktopHandoff::reveal(path, &window);
  EXPECT_TRUE(testsupport::waitUntil([&] { return failureOver(window) != nullptr; }, 20000));
  if (AlertDialog* alert = failureOver(window)) {
    EXPECT_EQ(alert->spec().message, DesktopHandoff::revealFailure(path));
    alert->reject();
  }
  if (saved.isNull())
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  else
    qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
  ::close(listener);
}

}  // namespace
