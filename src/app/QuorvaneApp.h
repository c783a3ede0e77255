#pragma once

#include <QObject>
#include <memory>

class MainWindow;
class ProcessListViewModel;

// The application: the one process list store over the live machine, kept for the life of the
// process, and the main window over it.
class QuorvaneApp : public QObject {
  Q_OBJECT
 public:
  QuorvaneApp();
  ~QuorvaneApp() override;

  ProcessListViewModel& model() { return *m_model; }
  MainWindow& window() { return *m_window; }

 private:
  std::unique_ptr<ProcessListViewModel> m_model;
  std::unique_ptr<MainWindow> m_window;
};
