#include "QuorvaneApp.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>

#include "platform/UserDefaults.h"
#include "services/Prefs.h"
#include "viewmodels/AskServices.h"
#include "viewmodels/AskStore.h"
#include "viewmodels/ProcessListServices.h"
#include "viewmodels/ProcessListViewModel.h"
#include "views/main/ContentView.h"
#include "views/main/MainWindow.h"
#include "views/menubar/MenuBarExtra.h"

QuorvaneApp::QuorvaneApp() {
  migrateLegacyData();

  AskServices ask = AskServices::live();
  // The store library has no GUI: links and the clipboard are the application's.
  ask.openLink = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  ask.copyText = [](const QString& text) { QGuiApplication::clipboard()->setText(text); };
  m_ask = std::make_unique<AskStore>(std::move(ask));

  ProcessListServices services = ProcessListServices::live();
  // The store library has no GUI: whether the application is in front is answered here.
  services.isApplicationActive = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
  m_model = std::make_unique<ProcessListViewModel>(std::move(services));
  m_window = std::make_unique<MainWindow>(*m_model);
  AskView::Hooks askHooks;
  askHooks.openSettings = [this] { openAskSettings(); };
  askHooks.openLink = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  m_window->content()->setAsk(m_ask.get(), askHooks);
  m_menuBar = std::make_unique<MenuBarExtra>(*m_model);
  connect(m_menuBar.get(), &MenuBarExtra::openMainWindow, this, &QuorvaneApp::showMainWindow);
  connect(m_menuBar.get(), &MenuBarExtra::quitRequested, this, [] { QApplication::quit(); });
}

// The views go before the stores they show; the Ask store last, which stops its running tools
// and lets the archive write what is queued.
QuorvaneApp::~QuorvaneApp() {
  m_menuBar.reset();
  m_window.reset();
  m_model.reset();
  m_ask.reset();
}

void QuorvaneApp::showMainWindow() {
  if (m_window->isMinimized()) m_window->showNormal();
  m_window->show();
  m_window->raise();
  m_window->activateWindow();
}

void QuorvaneApp::openAskSettings() {
  Prefs::set(QStringLiteral("ask"), QStringLiteral("SettingsTab"), UserDefaults::standard());
  Q_EMIT settingsWindowRequested();
}

void QuorvaneApp::migrateLegacyData() {
  // The migration itself comes with the application shell; this is where it runs.
}
