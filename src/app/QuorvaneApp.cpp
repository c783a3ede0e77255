#include "app/QuorvaneApp.h"

#include <QApplication>

#include "app/QuitPolicy.h"
#include "app/SettingsScene.h"
#include "app/Shutdown.h"
#include "services/AppBuild.h"
#include "services/LegacyMigration.h"
#include "viewmodels/BackgroundPools.h"
#include "viewmodels/AskStore.h"
#include "viewmodels/ExplainStore.h"
#include "viewmodels/ProcessListViewModel.h"
#include "viewmodels/UpdaterState.h"
#include "views/ask/ChatSidebar.h"
#include "views/main/ChatsSidebarAction.h"
#include "views/main/CheckForUpdatesAction.h"
#include "views/main/ContentView.h"
#include "views/main/MainWindow.h"
#include "views/main/TrayHostNotice.h"
#include "views/main/TitleBar.h"
#include "views/menubar/MenuBarExtra.h"
#include "views/settings/GeneralSettings.h"
#include "views/settings/SettingsWindow.h"
#include "views/kit/DesktopHandoff.h"

QuorvaneApp::QuorvaneApp(AppServices services, QObject* parent) : QObject(parent), m_services(std::move(services)) {
  // 1. The former product's settings and data, before anything reads or writes its own.
  LegacyMigration::run(m_services.migration, *m_services.defaults, m_services.log);

  // 2. The chat archive and the Ask store, which reads its settings and the chat index at once.
  m_askServices = m_services.ask();
  m_ask = std::make_unique<AskStore>(m_askServices);

  // 3. The process list store: reads its settings, starts nothing.
  m_model = std::make_unique<ProcessListViewModel>(m_services.processes);

  // 4. The update state over the updater; configured only by a real key of the build.
  m_updaterState = std::make_unique<UpdaterState>(m_services.updater, AppBuild::updatesConfigured(m_services.updateKey));

  m_window = std::make_unique<MainWindow>(*m_model);
  // The window's Explain store asks through the Ask store's choice of back-end.
  ExplainStore* explain = m_window->content()->explainStore();
  explain->setRoute([ask = m_ask.get()] { return ask->explainRoute(); });
  explain->setWorkingDirectory(m_ask->explainWorkingFolder());
  auto* chatsSidebar = new ChatsSidebarAction(*m_model, *m_ask, m_window.get());
  m_window->addAction(chatsSidebar);
  m_window->content()->titleBar()->addMenuCommand(chatsSidebar);
  AskView::Hooks askHooks;
  askHooks.openSettings = [this] { openSettings(QStringLiteral("ask")); };
  askHooks.openLink = [](const QUrl& url) { DesktopHandoff::openUrl(url); };
  askHooks.makeSidebar = [this](AskView& view) -> QWidget* {
    return new ChatSidebar(*m_ask, [&view] { view.newChat(); });
  };
  m_window->content()->setAsk(m_ask.get(), askHooks);
  m_menuBar = std::make_unique<MenuBarExtra>(*m_model, m_services.trayAvailable);
  connect(m_menuBar.get(), &MenuBarExtra::openMainWindow, this, &QuorvaneApp::showMainWindow);
  connect(m_menuBar.get(), &MenuBarExtra::quitRequested, this, [] { QApplication::quit(); });
  connect(m_menuBar.get(), &MenuBarExtra::openSettings, this, [this] { openSettings(); });

  // The window has no menu bar: the application's commands sit in the title bar's menu.
  TitleBar* titleBar = m_window->content()->titleBar();
  connect(titleBar, &TitleBar::settingsRequested, this, [this] { openSettings(); });
  connect(titleBar, &TitleBar::quitRequested, this, [] { QApplication::quit(); });
  titleBar->addMenuAction(new CheckForUpdatesAction(*m_updaterState, titleBar));

  m_window->content()->addNotice(new TrayHostNotice(*m_menuBar));

  m_quitPolicy = std::make_unique<QuitPolicy>(*m_menuBar);
  connect(m_quitPolicy.get(), &QuitPolicy::reopenMainWindow, this, &QuorvaneApp::showMainWindow);
  connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { shutdown(); });
}

// The views go before the stores they show; the Ask store last, after the process list store
// whose snapshots it may still be asked for.
QuorvaneApp::~QuorvaneApp() {
  m_settings.reset();
  m_quitPolicy.reset();
  m_menuBar.reset();
  m_window.reset();
  m_updaterState.reset();
  m_model.reset();
  m_ask.reset();
}

void QuorvaneApp::showMainWindow() {
  if (m_window->isMinimized()) m_window->showNormal();
  m_window->show();
  m_window->raise();
  m_window->activateWindow();
}

void QuorvaneApp::openSettings(const QString& tab) {
  if (!m_settings) {
    m_settings = makeSettingsWindow(*m_model, *m_ask, *m_updaterState, *m_services.defaults);
    if (auto* general = qobject_cast<GeneralSettings*>(m_settings->page(QStringLiteral("general")))) {
      auto follow = [general](bool missing) { general->setTrayHostMissing(missing, MenuBarExtra::hostMissingText()); };
      follow(m_menuBar->isHostMissing());
      connect(m_menuBar.get(), &MenuBarExtra::hostMissingChanged, general, follow);
    }
  }
  if (tab.isEmpty()) m_settings->open();
  else m_settings->openOn(tab);
}

bool QuorvaneApp::shutdown(std::chrono::milliseconds budget) {
  if (m_shutDown) return m_shutdownComplete;
  m_shutDown = true;
  Shutdown::Work work;
  // The questions that are out stay unanswered on disk; the next start marks them cut off.
  work.stopChildren = [this] { m_ask->abandonAll(); };
  work.childPool = m_askServices.pool;
  work.archive = m_askServices.archive;
  work.readers = answerPool();
  m_shutdownComplete = Shutdown::run(work, budget, m_services.log);
  return m_shutdownComplete;
}
