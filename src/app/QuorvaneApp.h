#pragma once

#include <QObject>
#include <memory>

class AskStore;
class MainWindow;
class MenuBarExtra;
class ProcessListViewModel;

// The application: the Ask store with its chat archive and the process list store over the live
// machine, kept for the life of the process, the main window and the tray indicator over them.
class QuorvaneApp : public QObject {
  Q_OBJECT
 public:
  QuorvaneApp();
  ~QuorvaneApp() override;

  AskStore& ask() { return *m_ask; }
  ProcessListViewModel& model() { return *m_model; }
  MainWindow& window() { return *m_window; }
  MenuBarExtra& menuBarExtra() { return *m_menuBar; }

  // Brings the main window forward and activates the application.
  void showMainWindow();
  // Stores the Ask page as the settings page to show, then asks for the settings window.
  void openAskSettings();

 Q_SIGNALS:
  // The one settings window should open (or come forward) on the stored page.
  void settingsWindowRequested();

 private:
  // Imports the former product's settings and chats. It runs before anything reads or writes
  // them: the Ask store would otherwise write its default back-end first, and the chat archive
  // would write an index without the copied chats.
  void migrateLegacyData();

  std::unique_ptr<AskStore> m_ask;
  std::unique_ptr<ProcessListViewModel> m_model;
  std::unique_ptr<MainWindow> m_window;
  std::unique_ptr<MenuBarExtra> m_menuBar;
};
