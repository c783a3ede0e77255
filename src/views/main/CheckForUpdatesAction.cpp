/*
 * Mirrors the updater's readiness in the action's enabled state, read once at construction and
 * again on each change signal, and forwards triggers to it.
 */
#include "views/main/CheckForUpdatesAction.h"

#include "viewmodels/UpdaterState.h"

CheckForUpdatesAction::CheckForUpdatesAction(UpdaterState& state, QObject* parent)
    : QAction(QStringLiteral("Check for Updates…"), parent) {
  setEnabled(state.canCheckForUpdates());
  connect(&state, &UpdaterState::canCheckForUpdatesChanged, this,
          [this, &state] { setEnabled(state.canCheckForUpdates()); });
  connect(this, &QAction::triggered, &state, [&state] { state.checkForUpdates(); });
}
