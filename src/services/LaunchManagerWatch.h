#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include "services/LaunchItemScanner.h"

class DefinitionFolderWatch;
class SystemdSignals;

// Tells the Launch view when to ask the managers again: their signals (units loaded, unloaded or changed, a reload,
// unit files changed) and changes to the unit and autostart folders (DefinitionFolderWatch). Subscribes to each
// manager that answers over D-Bus and unsubscribes when destroyed. A burst of changes is told once, and units that keep changing (one that restarts
// every 100 ms) at most once per interval. A manager that sent nothing for a while is pinged, so one that stopped
// answering is told within two seconds. Lives on the GUI thread; never blocks it.
class LaunchManagerWatch : public QObject {
  Q_OBJECT

 public:
  // The folders to watch; managers: whether to subscribe to the user's and the machine's managers.
  explicit LaunchManagerWatch(const QStringList& folders, bool managers = true, QObject* parent = nullptr);
  // The same with the autostart folders' entries watched one by one as well.
  explicit LaunchManagerWatch(const QList<LaunchFolder>& folders, bool managers = true, QObject* parent = nullptr);
  ~LaunchManagerWatch() override;

  // What changed since the last call; each manager's watched flag says whether its signals arrive.
  LaunchItemScanner::LaunchChanges take();
  bool isWatching(LaunchItemKind kind) const { return kind == LaunchItemKind::daemon ? m_system.live : m_user.live; }

  // How long a burst of changes is gathered before it is told.
  static constexpr int kSettleMs = 200;
  // How long a watched manager may send nothing before it is pinged.
  static constexpr int kQuietMs = 500;
  // Changed units are told at most once per this interval (the view's refresh interval); 0 tells each burst.
  void setUnitInterval(int ms) { m_unitIntervalMs = ms; }
  // Whether the manager was pinged and did not answer in time (and has not answered since).
  bool isStalled(LaunchItemKind kind) const { return kind == LaunchItemKind::daemon ? m_system.stalled : m_user.stalled; }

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
    QElapsedTimer heard;  // since its last signal or answer
    bool pinging = false;
    bool stalled = false;
  };
  LaunchManagerWatch(const QStringList& folders, const QStringList& entryFolders, bool managers, QObject* parent);
  void connectManagers(bool user, bool system);
  void listen(LaunchItemKind kind, const SystemdManager::Connection& connection);
  void subscribe(LaunchItemKind kind);
  void note(LaunchItemKind kind, const std::function<void(LaunchItemScanner::ManagerChanges&)>& change,
            bool unitsOnly = false);
  // Tells within delayMs, or sooner when already due.
  void tellWithin(int delayMs);
  void heartbeat();
  Manager& manager(LaunchItemKind kind) { return kind == LaunchItemKind::daemon ? m_system : m_user; }

  Manager m_user;
  Manager m_system;
  LaunchItemScanner::LaunchChanges m_changes;
  DefinitionFolderWatch* m_folders = nullptr;
  QTimer m_settle;
  QTimer m_heartbeat;
  QElapsedTimer m_lastTold;  // since the last take()
  int m_unitIntervalMs = 2000;
};
