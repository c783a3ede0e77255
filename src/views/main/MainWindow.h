#pragma once

#include <QMainWindow>

class ContentView;
class ProcessListViewModel;
class QAction;

// The main window: "Quorvane", 1200 × 750 by default, at least 500 high, with native window
// decorations; its content is the ContentView. Carries the window's commands.
class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit MainWindow(ProcessListViewModel& model, QWidget* parent = nullptr);

  ContentView* content() const { return m_content; }
  QAction* refreshAction() const { return m_refresh; }

 private:
  ContentView* m_content = nullptr;
  QAction* m_refresh = nullptr;
};
