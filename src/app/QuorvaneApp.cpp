#include "QuorvaneApp.h"

#include <QApplication>
#include <QGuiApplication>

#include "viewmodels/ProcessListServices.h"
#include "viewmodels/ProcessListViewModel.h"
#include "views/main/MainWindow.h"
#include "views/menubar/MenuBarExtra.h"

QuorvaneApp::QuorvaneApp() {
  ProcessListServices services = ProcessListServices::live();
  // The store library has no GUI: whether the application is in front is answered here.
  services.isApplicationActive = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
  m_model = std::make_unique<ProcessListViewModel>(std::move(services));
  m_window = std::make_unique<MainWindow>(*m_model);
  m_menuBar = std::make_unique<MenuBarExtra>(*m_model);
  connect(m_menuBar.get(), &MenuBarExtra::openMainWindow, this, &QuorvaneApp::showMainWindow);
  connect(m_menuBar.get(), &MenuBarExtra::quitRequested, this, [] { QApplication::quit(); });
}

// The views go before the store they show.
QuorvaneApp::~QuorvaneApp() {
  m_menuBar.reset();
  m_window.reset();
}

void QuorvaneApp::showMainWindow() {
  if (m_window->isMinimized()) m_window->showNormal();
  m_window->show();
  m_window->raise();
  m_window->activateWindow();
}
