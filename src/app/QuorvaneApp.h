#pragma once

#include <QObject>
#include <memory>

class MainWindow;
class MenuBarExtra;
class ProcessListViewModel;

// The application: the one process list store over the live machine, kept for the life of the
// process, the main window and the tray indicator over it.
class QuorvaneApp : public QObject {
  Q_OBJECT
 public:
  QuorvaneApp();
  ~QuorvaneApp() override;

  ProcessListViewModel& model() { return *m_model; }
  MainWindow& window() { return *m_window; }
  MenuBarExtra& menuBarExtra() { return *m_menuBar; }

  // Brings the main window forward and activates the application.
  void showMainWindow();

 private:
  std::unique_ptr<ProcessListViewModel> m_model;
  std::unique_ptr<MainWindow> m_window;
  std::unique_ptr<MenuBarExtra> m_menuBar;
};
