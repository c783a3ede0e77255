#include "QuorvaneApp.h"

#include <QGuiApplication>

#include "viewmodels/ProcessListServices.h"
#include "viewmodels/ProcessListViewModel.h"
#include "views/main/MainWindow.h"

QuorvaneApp::QuorvaneApp() {
  ProcessListServices services = ProcessListServices::live();
  // The store library has no GUI: whether the application is in front is answered here.
  services.isApplicationActive = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
  m_model = std::make_unique<ProcessListViewModel>(std::move(services));
  m_window = std::make_unique<MainWindow>(*m_model);
}

// The window goes before the store it shows.
QuorvaneApp::~QuorvaneApp() { m_window.reset(); }
