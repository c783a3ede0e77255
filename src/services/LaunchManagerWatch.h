#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include "services/LaunchItemScanner.h"

class SystemdSignals;

// Tells the Launch view when to ask the managers again: their signals (units loaded, unloaded or changed, a reload,
// unit files changed) and changes to the unit folders. Subscribes to each manager that answers over D-Bus and
// unsubscribes when destroyed. A burst of changes is told once. Lives on the GUI thread; never blocks it.
class LaunchManagerWatch : public QObject {
  Q_OBJECT

 public:
  // The folders to watch; managers: whether to subscribe to the user's and the machine's managers.
  explicit LaunchManagerWatch(const QStringList& folders, bool managers = true, QObject* parent = nullptr);
  ~LaunchManagerWatch() override;

  // What changed since the last call; each manager's watched flag says whether its signals arrive.
  LaunchItemScanner::LaunchChanges take();
  bool isWatching(LaunchItemKind kind) const { return kind == LaunchItemKind::daemon ? m_system.live : m_user.live; }

  // How long a burst of changes is gathered before it is told.
  static constexpr int kSettleMs = 200;

 Q_SIGNALS:
  // Something changed; take() says what.
  void changed();
  // A manager's signals now arrive (its next answer is asked in full).
  void watching(LaunchItemKind kind);

 private:
  struct Manager {
    SystemdManager::Connection connection;
    SystemdSignals* listener = nullptr;
    bool live = false;
    int generation = 0;  // of the subscription asked for last
    bool connecting = false;
  };
  void connectManagers(bool user, bool system);
  void listen(LaunchItemKind kind, const SystemdManager::Connection& connection);
  void subscribe(LaunchItemKind kind);
  void note(LaunchItemKind kind, const std::function<void(LaunchItemScanner::ManagerChanges&)>& change);
  Manager& manager(LaunchItemKind kind) { return kind == LaunchItemKind::daemon ? m_system : m_user; }

  Manager m_user;
  Manager m_system;
  LaunchItemScanner::LaunchChanges m_changes;
  QFileSystemWatcher m_folders;
  QTimer m_settle;
};
