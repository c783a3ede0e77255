#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <memory>

#include "app/AppServices.h"

class AskStore;
class ChatArchive;
class MainWindow;
class MenuBarExtra;
class ProcessListViewModel;
class QuitPolicy;
class SettingsWindow;
class UpdaterState;

// The application: it imports the former product's settings and data once, then opens the chat
// archive with the Ask store and creates the process list store, then the main window and the
// tray indicator over them; on quit it ends every running tool and drains the archive's queue.
class QuorvaneApp : public QObject {
  Q_OBJECT
 public:
  explicit QuorvaneApp(AppServices services = AppServices::live(), QObject* parent = nullptr);
  ~QuorvaneApp() override;

  AskStore& ask() { return *m_ask; }
  ProcessListViewModel& model() { return *m_model; }
  UpdaterState& updaterState() { return *m_updaterState; }
  MainWindow& window() { return *m_window; }
  MenuBarExtra& menuBarExtra() { return *m_menuBar; }
  QuitPolicy& quitPolicy() { return *m_quitPolicy; }
  ChatArchive* archive() const { return m_askServices.archive.get(); }

  // Brings the main window forward and activates the application.
  void showMainWindow();
  // Ends every running child and drains the archive's queue, waiting at most the budget.
  // Runs once when the application is about to quit; later calls do nothing. False when the
  // budget ran out first (later calls give the same answer).
  bool shutdown(std::chrono::milliseconds budget = std::chrono::milliseconds(5000));
  bool isShutDown() const { return m_shutDown; }

  // Shows the one Settings window (made on first use) on a page ("general", "ask",
  // "notifications", "updates"); an empty page keeps the one last shown.
  void openSettings(const QString& tab = QString());
  SettingsWindow* settingsWindow() const { return m_settings.get(); }

 private:
  AppServices m_services;
  AskServices m_askServices;
  std::unique_ptr<AskStore> m_ask;
  std::unique_ptr<ProcessListViewModel> m_model;
  std::unique_ptr<UpdaterState> m_updaterState;
  std::unique_ptr<MainWindow> m_window;
  std::unique_ptr<MenuBarExtra> m_menuBar;
  std::unique_ptr<QuitPolicy> m_quitPolicy;
  std::unique_ptr<SettingsWindow> m_settings;
  bool m_shutDown = false;
  bool m_shutdownComplete = true;
};
