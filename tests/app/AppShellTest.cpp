/*
 * Exercises the application object built over a fixture's services: when closing the last window
 * quits, what the title bar's menus and shortcuts offer, how settings and chats from a former
 * domain arrive, and how shutdown ends a running tool. Presets, the tray host flag and former
 * files go in before the app is built, because the expectations concern what it reads at start.
 * The tests then drive the model, the ask store or key events, and check the window, the stored
 * defaults and a second archive opened on the same folder. Qt's quit flag and the fake tool's
 * environment variables are process-wide, so they are shared between tests.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/ShellFixture.h"
#include "app/QuitPolicy.h"
#include "app/QuorvaneApp.h"
#include "platform/UserDefaults.h"
#include "platform/linux/NoUpdater.h"
#include "services/AskRunner.h"
#include "services/ChatArchive.h"
#include "support/ProcessGroupScan.h"
#include "support/TestSupport.h"
#include "viewmodels/AskStore.h"
#include "viewmodels/ProcessListViewModel.h"
#include "viewmodels/UpdaterState.h"
#include "views/ask/ChatSidebar.h"
#include "views/main/ContentView.h"
#include "views/main/MainWindow.h"
#include "views/main/TitleBar.h"
#include "views/menubar/MenuBarExtra.h"
#include "views/settings/SettingsWindow.h"

namespace {

// The tray indicator looks for its host again every few seconds; the test makes it look now.
void recheckTray(MenuBarExtra& tray) {
  // timeout is a private signal that outside code cannot emit, so it is invoked by name. On the
  // timer's own thread this is a direct call: the connected slots have run by the time it returns,
  // and the caller can check at once.
  for (QTimer* timer : tray.findChildren<QTimer*>()) QMetaObject::invokeMethod(timer, "timeout");
}

// The icon needs both the setting and a host, and an absent setting counts as on. So absent with a
// host shows the icon and keeps running, while on without a host quits with the last window.
TEST(AppShellTest, QuitPolicyFollowsTheShownTrayIcon) {
  struct Case {
    std::optional<bool> setting;  // "ShowMenuBarExtra"; none: never set
    bool trayHost;
    bool quits;
  };
  const Case cases[] = {
      {std::nullopt, true, false}, {std::nullopt, false, true}, {true, true, false},
      {true, false, true},         {false, true, true},         {false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "setting " << (c.setting ? (*c.setting ? "on" : "off") : "absent")
                                    << ", tray host " << c.trayHost);
    Shell shell;
    *shell.trayHost = c.trayHost;
    AppServices services = shell.services();
    // Has to be stored before the app is constructed: the expectations are checked straight after
    // construction, with no event loop turn in which a later change could arrive.
    if (c.setting) shell.defaults->setObject(*c.setting, QStringLiteral("ShowMenuBarExtra"));
    shell.app = std::make_unique<QuorvaneApp>(std::move(services));
    // Icon and quitting are exact opposites. With neither, a closed window would leave a process
    // that cannot be reached.
    EXPECT_EQ(shell.app->menuBarExtra().isShown(), !c.quits);
    EXPECT_EQ(shell.app->quitPolicy().quitsWhenLastWindowCloses(), c.quits);
    // The flag Qt itself acts on, checked besides the policy object's answer so that the two
    // cannot drift apart.
    EXPECT_EQ(QGuiApplication::quitOnLastWindowClosed(), c.quits);
  }
}

TEST(AppShellTest, ClosedWindowComesBackWhenTheTrayIconGoesAway) {
  Shell shell;
  shell.start();
  MainWindow& window = shell.app->window();
  window.show();
  window.close();
  // The icon is shown here, so the close leaves the application running with no window. Both
  // halves of the test start from this state.
  ASSERT_FALSE(window.isVisible());

  // The setting is turned off elsewhere: closing now would quit, and with no window open the
  // application would be unreachable, so the window comes back.
  shell.app->model().setShowMenuBarExtra(false);
  EXPECT_TRUE(QGuiApplication::quitOnLastWindowClosed());
  EXPECT_TRUE(window.isVisible());

  // Back to a shown icon and a closed window, so that the window's return further down can only
  // come from the lost host.
  shell.app->model().setShowMenuBarExtra(true);
  EXPECT_FALSE(QGuiApplication::quitOnLastWindowClosed());
  window.close();

  // The tray host goes away.
  *shell.trayHost = false;
  // Changing the host flag notifies nobody; the indicator sees it at its next look, which is
  // forced here.
  recheckTray(shell.app->menuBarExtra());
  EXPECT_FALSE(shell.app->menuBarExtra().isShown());
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(QGuiApplication::quitOnLastWindowClosed());
}

TEST(AppShellTest, MainMenuCarriesTheApplicationsCommands) {
  Shell shell;
  shell.start();
  TitleBar* bar = shell.app->window().content()->titleBar();
  QAction* settings = bar->settingsAction();
  EXPECT_EQ(settings->text(), QStringLiteral("Settings…"));
  EXPECT_EQ(settings->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
  EXPECT_TRUE(settings->isEnabled());

  // Shortcuts are matched against a shown window, so the key press below needs it exposed first.
  shell.app->window().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell.app->window()));
  // The settings window is made on demand: null until the shortcut asks for it.
  EXPECT_EQ(shell.app->settingsWindow(), nullptr);
  QTest::keyClick(&shell.app->window(), Qt::Key_Comma, Qt::ControlModifier);
  ASSERT_NE(shell.app->settingsWindow(), nullptr);
  EXPECT_TRUE(shell.app->settingsWindow()->isVisible());
  // The Ask view asks for its page: stored, so the one window shows it.
  shell.app->openSettings(QStringLiteral("ask"));
  EXPECT_EQ(shell.defaults->object(QStringLiteral("SettingsTab")), QVariant(QStringLiteral("ask")));

  // The main menu, in order, each entry with its shortcut; the chats sidebar only in Ask.
  const auto entries = [bar] {
    // Renders the visible menu as text, so one comparison covers order, wording and shortcuts: an
    // action "Refresh Now" on Ctrl+R becomes "Refresh Now Ctrl+R", and a separator a lone dash.
    QStringList out;
    for (QAction* action : bar->mainMenu()->actions()) {
      if (!action->isVisible()) continue;
      if (action->isSeparator()) {
        out.append(QStringLiteral("—"));
        continue;
      }
      QString entry = action->text();
      // toString() defaults to the portable form, so the expected strings do not depend on the
      // platform or its language.
      if (!action->shortcut().isEmpty()) entry += QLatin1Char(' ') + action->shortcut().toString();
      out.append(entry);
    }
    return out;
  };
  EXPECT_EQ(entries(), (QStringList{"Settings… Ctrl+,", "Refresh Now Ctrl+R", "—", "Check for Updates…", "—",
                                    "Quit Ctrl+Q"}));
  shell.app->model().setMode(AppMode::ask);
  EXPECT_EQ(entries(), (QStringList{"Settings… Ctrl+,", "Refresh Now Ctrl+R", "Hide Chats Sidebar Ctrl+Shift+S", "—",
                                    "Check for Updates…", "—", "Quit Ctrl+Q"}));
  // Qt can leave shortcuts out of menus it treats as context menus, so each command must have them
  // switched on. The loop runs while the mode is ask, and it does not filter out hidden actions.
  for (QAction* action : bar->mainMenu()->actions()) {
    if (!action->isSeparator()) {
      EXPECT_TRUE(action->isShortcutVisibleInContextMenu()) << action->text().toStdString();
    }
  }
  shell.app->model().setMode(AppMode::processes);
  EXPECT_TRUE(bar->quitAction()->isEnabled());

  // The funnel keeps only the filters and the grouping.
  QStringList filters;
  for (QAction* action : bar->filterMenu()->actions())
    if (!action->isSeparator()) filters.append(action->text());
  EXPECT_EQ(filters, (QStringList{"Only My Processes", "Only Listening", "Grouping"}));

  QAction* updates = nullptr;
  for (QAction* action : bar->mainMenu()->actions())
    if (action->text() == QStringLiteral("Check for Updates…")) updates = action;
  ASSERT_NE(updates, nullptr);
  // This build has no updater: the command stays disabled, also after the first mirror.
  QCoreApplication::processEvents();
  EXPECT_FALSE(shell.app->updaterState().isConfigured());
  EXPECT_FALSE(updates->isEnabled());
}

// A title bar without an application around it. Its commands are enabled by someone being
// connected to the matching signal, so empty lambdas are enough, and the change shows right after
// connect().
TEST(AppShellTest, TitleBarSettingsIsDisabledWithNothingToOpen) {
  Shell shell;
  UserDefaults defaults(QString::fromLatin1(UserDefaults::kAppDomain), shell.path(QStringLiteral("config")));
  // Locals are destroyed in reverse order: the bar goes before the model it was given, and the
  // model before its defaults.
  ProcessListViewModel model(ProcessListServices::inert(&defaults));
  TitleBar bar(model);
  EXPECT_FALSE(bar.settingsAction()->isEnabled());
  EXPECT_FALSE(bar.quitAction()->isEnabled());
  QObject::connect(&bar, &TitleBar::settingsRequested, &bar, [] {});
  EXPECT_TRUE(bar.settingsAction()->isEnabled());
  QObject::connect(&bar, &TitleBar::quitRequested, &bar, [] {});
  EXPECT_TRUE(bar.quitAction()->isEnabled());
}

ChatMessage turn(ChatMessage::Role role, const QString& text) {
  ChatMessage m;
  m.id = QUuid::createUuid();
  m.role = role;
  m.text = text;
  m.timestamp = ChatDate::now();
  return m;
}

// A chat as the former product kept it: summary and turns in its chat folder.
ChatSummary formerChat(ChatArchive& archive, const QString& title, QList<ChatSummary>& index) {
  ChatSummary summary;
  summary.id = QUuid::createUuid();
  summary.title = title;
  summary.questionCount = 1;
  // Recent, so no retention setting drops it.
  summary.createdAt = summary.updatedAt = ChatDate::now();
  // The caller's list grows with each call and is saved whole. The second call therefore writes an
  // index of both chats, where a fresh list would name only its own.
  index.append(summary);
  archive.save(summary, {turn(ChatMessage::Role::user, title), turn(ChatMessage::Role::assistant, "An answer.")}, index);
  return summary;
}

// Sends a question to a fresh chat; the snapshot is a fixed text.
QUuid ask(AskStore& store, const QString& question) {
  // The call returns while the answer is still out, so callers wait for it. The fake tool's
  // variables must be set before calling.
  const QUuid chat = QUuid::createUuid();
  store.select(chat);
  store.send(question, [] { return QStringLiteral("snapshot"); }, chat);
  return chat;
}

TEST(AppShellTest, FormerSettingsAndChatsArriveBeforeTheStoresReadThem) {
  Shell shell;
  {
    // The block ends both objects before the app starts, so the start meets files left behind and
    // not writers still open on them.
    UserDefaults former(QString::fromLatin1(UserDefaults::kFormerDomain), shell.path(QStringLiteral("former")));
    former.setObject(QStringLiteral("codex"), QStringLiteral("AskBackend"));
    former.setObject(testsupport::fixture(QStringLiteral("ask/bin/codex")), QStringLiteral("AskCustomPath.codex"));
    former.setObject(true, QStringLiteral("AskConsentGranted"));
    former.setObject(QStringLiteral("OpenAI"), QStringLiteral("AskConsentVendor"));
    ChatArchive archive(shell.path(QStringLiteral("share/Nivalo/Chats")), [](const QString&) {});
    QList<ChatSummary> index;
    formerChat(archive, QStringLiteral("First former chat"), index);
    formerChat(archive, QStringLiteral("Second former chat"), index);
  }
  shell.realRunner = true;
  shell.start();
  AskStore& store = shell.app->ask();
  // Only the former domain holds this choice. A store built before the settings were carried over
  // would not have found it.
  EXPECT_EQ(store.backendChoice(), AskBackendChoice::codex);
  ASSERT_EQ(store.chats().size(), 2);

  // A new question writes the index again: the former chats stay in it.
  qputenv("FAKE_TOOL_MODE", "echo");
  const QUuid chat = ask(store, QStringLiteral("What listens on port 22?"));
  // Two former chats plus the new one make three. The answer's end is awaited as well, since the
  // last message is checked next.
  ASSERT_TRUE(testsupport::waitUntil([&] { return !store.isAnswering(chat) && store.chats().size() == 3; }, 20000));
  qunsetenv("FAKE_TOOL_MODE");
  EXPECT_EQ(store.messages().last().role, ChatMessage::Role::assistant);
  // Flushed first, because the reader below looks at the files and not at the running archive.
  shell.app->archive()->flush();
  ChatArchive reader(shell.path(QStringLiteral("share/Quorvane/Chats")), [](const QString&) {}, true);
  EXPECT_EQ(reader.loadIndex().size(), 3);
}


TEST(AppShellTest, QuitEndsEveryRunningToolAndKeepsTheChat) {
  struct Case {
    const char* mode;  // how the fake tool hangs
  };
  // The last ignores SIGTERM and keeps its guard stopped.
  const Case cases[] = {{"sleep"}, {"ignore-term"}, {"stop-parent"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Shell shell;
    // Consent is preset together with its vendor, so that the question goes out with no consent
    // step in between.
    shell.preset({{QStringLiteral("AskBackend"), QStringLiteral("claude")},
                  {QStringLiteral("AskCustomPath.claude"), testsupport::fixture(QStringLiteral("ask/bin/claude"))},
                  {QStringLiteral("AskConsentGranted"), true},
                  {QStringLiteral("AskConsentVendor"), QStringLiteral("Anthropic")}});
    shell.realRunner = true;
    shell.start();
    AskStore& store = shell.app->ask();

    QTemporaryDir record;
    // The tool inherits these when it is launched, so they stay set until its pid file shows that
    // it runs.
    qputenv("FAKE_TOOL_MODE", c.mode);
    qputenv("FAKE_TOOL_RECORD", record.path().toUtf8());
    const QUuid chat = ask(store, QStringLiteral("Why is the fan loud?"));
    const QString pidFile = record.path() + QStringLiteral("/pid");
    // Waits for content, not mere existence: a file can be seen after it is created and before
    // anything is written to it.
    ASSERT_TRUE(testsupport::waitUntil([&] { return QFileInfo(pidFile).size() > 0; }, 20000));
    qunsetenv("FAKE_TOOL_MODE");
    qunsetenv("FAKE_TOOL_RECORD");
    // The tool runs in a group of its own (written before its pid), with the sleep it waits on.
    QFile f(record.path() + QStringLiteral("/group"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const qint64 group = f.readAll().trimmed().toLongLong();
    // toLongLong() gives 0 for text that is no number, so this also stops an unreadable group from
    // being scanned.
    ASSERT_GT(group, 0);
    // Two members, the tool and its sleep, must be up before the quit. Otherwise a shutdown that
    // ended only the tool itself could pass.
    ASSERT_TRUE(testsupport::waitUntil([&] { return runningGroupMembers(group).size() >= 2; }));

    EXPECT_TRUE(shell.app->shutdown());
    // Killed processes may take a moment to be gone from the table.
    EXPECT_TRUE(testsupport::waitUntil([&] { return runningGroupMembers(group).isEmpty(); }, 20000));
    EXPECT_FALSE(store.isAnswering(chat));

    // The quit wrote the turn that says it cut the question off.
    ChatArchive reader(shell.path(QStringLiteral("share/Quorvane/Chats")), [](const QString&) {}, true);
    const ChatArchive::LoadResult saved = reader.load(chat);
    // Asserted before the messages are dereferenced, as they are optional and may be absent when a
    // read fails.
    ASSERT_EQ(saved.status, ChatArchive::ReadStatus::loaded);
    ASSERT_EQ(saved.messages->size(), 2);
    EXPECT_EQ(saved.messages->first().text, QStringLiteral("Why is the fan loud?"));
    EXPECT_EQ(saved.messages->last().role, ChatMessage::Role::failure);
    // Spelled out so that a change to the saved wording fails here; the reopened chat is compared
    // with quitText() instead.
    EXPECT_EQ(saved.messages->last().text, QStringLiteral("No answer was saved: Quorvane quit while this question was out."));

    // Started again over the same folders, the chat shows that text for the question.
    shell.app.reset();
    // The previous app is gone by now, and store was obtained from it, so only again is used from
    // here on.
    shell.start();
    AskStore& again = shell.app->ask();
    again.select(chat);
    // Selecting starts a read that ends later; the turns count only once no chat is loading.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !again.loadingID() && again.messages().size() == 2; }));
    EXPECT_EQ(again.messages().first().text, QStringLiteral("Why is the fan loud?"));
    EXPECT_EQ(again.messages().last().text, AskStore::quitText());
  }
}

TEST(AppShellTest, ChatsSidebarCommandOnlyInTheAskView) {
  Shell shell;
  shell.start();
  MainWindow& window = shell.app->window();
  QAction* toggle = nullptr;
  // Looked up among the window's own actions, since a shortcut works only through a widget that
  // carries the action.
  for (QAction* action : window.actions())
    if (action->shortcut() == QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)) toggle = action;
  ASSERT_NE(toggle, nullptr);
  AskStore& store = shell.app->ask();
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  shell.app->model().setMode(AppMode::processes);
  EXPECT_FALSE(toggle->isEnabled());
  QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  // The sidebar starts visible, so a key press that got through in this mode would have hidden it.
  EXPECT_TRUE(store.sidebarVisible());

  shell.app->model().setMode(AppMode::ask);
  ASSERT_NE(window.content()->askView(), nullptr);
  EXPECT_NE(window.content()->askView()->findChild<ChatSidebar*>(), nullptr);
  EXPECT_TRUE(toggle->isEnabled());
  EXPECT_EQ(toggle->text(), QStringLiteral("Hide Chats Sidebar"));
  QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_FALSE(store.sidebarVisible());
  // The text names what the next press does, so it flips together with the state.
  EXPECT_EQ(toggle->text(), QStringLiteral("Show Chats Sidebar"));
  // An absent key would give an invalid QVariant, which differs from false, so this proves that
  // the choice was written.
  EXPECT_EQ(shell.defaults->object(QStringLiteral("AskChatSidebarVisible")), QVariant(false));
  QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(store.sidebarVisible());
}

}  // namespace
