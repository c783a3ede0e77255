#include <QDir>
#include <QTemporaryDir>
#include <QTest>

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

}  // namespace
