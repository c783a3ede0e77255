#pragma once

#include <QAction>

class UpdaterState;

// "Check for Updates…": enabled while the updater can check, and asks it to check.
class CheckForUpdatesAction : public QAction {
  Q_OBJECT
 public:
  explicit CheckForUpdatesAction(UpdaterState& state, QObject* parent = nullptr);
};
