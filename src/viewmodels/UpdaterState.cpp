#include "viewmodels/UpdaterState.h"

UpdaterState::UpdaterState(std::shared_ptr<Updater> updater, bool isConfigured, QObject* parent)
    : QObject(parent), m_updater(std::move(updater)), m_isConfigured(isConfigured) {
  // Queued to this object: the read happens on the GUI thread, and a report that arrives while
  // this object is being destroyed is dropped with it.
  connect(m_updater.get(), &Updater::canCheckForUpdatesChanged, this, &UpdaterState::mirror, Qt::QueuedConnection);
  QMetaObject::invokeMethod(this, &UpdaterState::mirror, Qt::QueuedConnection);
}

void UpdaterState::mirror() { setCanCheckForUpdates(m_updater->canCheckForUpdates()); }

void UpdaterState::setCanCheckForUpdates(bool can) {
  if (can == m_canCheck) return;
  m_canCheck = can;
  Q_EMIT canCheckForUpdatesChanged();
}

void UpdaterState::setAutomaticallyChecks(bool on) {
  m_updater->setAutomaticallyChecks(on);
  Q_EMIT automaticallyChecksChanged();
}

void UpdaterState::setAutomaticallyDownloads(bool on) {
  m_updater->setAutomaticallyDownloads(on);
  Q_EMIT automaticallyDownloadsChanged();
}

void UpdaterState::checkForUpdates() {
  if (m_canCheck) m_updater->checkForUpdates();
}
