#include "QuorvaneApp.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>

#include "viewmodels/AskServices.h"
#include "viewmodels/AskStore.h"
#include "viewmodels/ProcessListServices.h"
#include "viewmodels/ProcessListViewModel.h"
#include "views/main/MainWindow.h"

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
}

// The window goes before the stores it shows; the Ask store last, which stops its running tools
// and lets the archive write what is queued.
QuorvaneApp::~QuorvaneApp() {
  m_window.reset();
  m_model.reset();
  m_ask.reset();
}

void QuorvaneApp::migrateLegacyData() {
  // The migration itself comes with the application shell; this is where it runs.
}
