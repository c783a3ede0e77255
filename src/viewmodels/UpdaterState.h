#pragma once

#include <QObject>
#include <memory>

#include "platform/Updater.h"

// The observable mirror of the updater that the views bind to. `canCheckForUpdates` follows the
// updater's flag, handed to the GUI thread whatever thread reported it; it is false until the
// first turn of the event loop after creation.
class UpdaterState : public QObject {
  Q_OBJECT
 public:
  UpdaterState(std::shared_ptr<Updater> updater, bool isConfigured, QObject* parent = nullptr);

  Updater& updater() const { return *m_updater; }
  bool isConfigured() const { return m_isConfigured; }

  bool canCheckForUpdates() const { return m_canCheck; }
  void setCanCheckForUpdates(bool can);

  bool automaticallyChecks() const { return m_updater->automaticallyChecks(); }
  void setAutomaticallyChecks(bool on);
  bool automaticallyDownloads() const { return m_updater->automaticallyDownloads(); }
  void setAutomaticallyDownloads(bool on);

  // A check the user started; nothing while the updater cannot check.
  void checkForUpdates();

 Q_SIGNALS:
  void canCheckForUpdatesChanged();
  void automaticallyChecksChanged();
  void automaticallyDownloadsChanged();

 private:
  void mirror();

  std::shared_ptr<Updater> m_updater;
  bool m_isConfigured = false;
  bool m_canCheck = false;
};
