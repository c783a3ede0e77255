#include "services/LaunchManagerWatch.h"

#include <QThreadPool>
#include <QtConcurrent>

#include "platform/Guarded.h"
#include "platform/SystemdSignals.h"
#include "services/DefinitionFolderWatch.h"
#include "services/DesktopApps.h"

using LaunchItemScanner::ManagerChanges;

namespace {

QStringList watchedFolderPaths(const QList<LaunchFolder>& folders, bool entriesOnly) {
  QStringList paths;
  for (const LaunchFolder& folder : folders)
    if (!entriesOnly || folder.autostart) paths << folder.path;
  return paths;
}

}  // namespace

LaunchManagerWatch::LaunchManagerWatch(const QStringList& folders, bool managers, QObject* parent)
    : LaunchManagerWatch(folders, QStringList(), managers, parent) {}

LaunchManagerWatch::LaunchManagerWatch(const QList<LaunchFolder>& folders, bool managers, QObject* parent)
    : LaunchManagerWatch(watchedFolderPaths(folders, false), watchedFolderPaths(folders, true), managers, parent) {}

LaunchManagerWatch::LaunchManagerWatch(const QStringList& folders, const QStringList& entryFolders, bool managers,
                                       QObject* parent)
    : QObject(parent), m_folders(new DefinitionFolderWatch(folders, entryFolders, this)) {
  m_settle.setSingleShot(true);
  m_settle.setInterval(kSettleMs);
  connect(&m_settle, &QTimer::timeout, this, &LaunchManagerWatch::changed);
  m_heartbeat.setInterval(kQuietMs / 2);
  connect(&m_heartbeat, &QTimer::timeout, this, &LaunchManagerWatch::heartbeat);
  connect(m_folders, &DefinitionFolderWatch::changed, this, [this] {
    // A file or link written beside the manager (systemctl enable where systemd did not boot, an editor) changes
    // what it lists at its next listing, unsignalled.
    m_changes.definitions = true;
    m_changes.user.files = m_changes.system.files = true;
    tellWithin(kSettleMs);
  });
  if (managers) connectManagers(true, true);
}

LaunchManagerWatch::~LaunchManagerWatch() {
  for (Manager* m : {&m_user, &m_system})
    if (m->listener) m->connection.unsubscribe();
}

void LaunchManagerWatch::connectManagers(bool user, bool system) {
  m_user.connecting = m_user.connecting || user;
  m_system.connecting = m_system.connecting || system;
  // Reaching a manager may block as long as it takes to answer: never on this thread.
  QtConcurrent::run(QThreadPool::globalInstance(),
                    [user, system] {
                      return std::make_pair(user ? SystemdManager::Connection::user() : SystemdManager::Connection(),
                                            system ? SystemdManager::Connection::system() : SystemdManager::Connection());
                    })
      .then(QCoreApplication::instance(),
            guarded(this, [this, user, system](
                              const std::pair<SystemdManager::Connection, SystemdManager::Connection>& found) {
              if (user) listen(LaunchItemKind::agent, found.first);
              if (system) listen(LaunchItemKind::daemon, found.second);
            }));
}

void LaunchManagerWatch::listen(LaunchItemKind kind, const SystemdManager::Connection& connection) {
  Manager& m = manager(kind);
  m.connecting = false;
  if (!connection.isValid()) return;
  delete m.listener;
  m.connection = connection;
  m.listener = new SystemdSignals(connection, this);
  if (!m.listener->isListening()) {
    delete m.listener;
    m.listener = nullptr;
    return;
  }
  connect(m.listener, &SystemdSignals::unitChanged, this, [this, kind](const QString& name) {
    // The view lists services, and autostart entries the desktop started in a scope of their own; timers firing
    // and other scopes coming and going change nothing it shows. A name systemd would refuse is never asked for
    // (it would be a pattern); an entry's scope is not asked for either, only seen again in /proc.
    if (!LaunchItemScanner::isValidUnitName(name)) return;
    if (!name.endsWith(QLatin1String(".service")) && !DesktopApps::entryOfUnit(name)) return;
    note(kind, [&name](ManagerChanges& c) { c.units.insert(name); }, true);
  });
  connect(m.listener, &SystemdSignals::reloaded, this, [this, kind] {
    m_changes.definitions = true;
    note(kind, [](ManagerChanges& c) { c.everything = true; });
  });
  connect(m.listener, &SystemdSignals::unitFilesChanged, this, [this, kind] {
    m_changes.definitions = true;
    note(kind, [](ManagerChanges& c) { c.files = true; });
  });
  connect(m.listener, &SystemdSignals::managerReplaced, this, [this, kind] {
    manager(kind).live = false;
    manager(kind).stalled = false;
    note(kind, [](ManagerChanges& c) { c.everything = true; });
    subscribe(kind);
  });
  subscribe(kind);
}

void LaunchManagerWatch::subscribe(LaunchItemKind kind) {
  Manager& m = manager(kind);
  const int generation = ++m.generation;
  QtConcurrent::run(QThreadPool::globalInstance(), [connection = m.connection] { return connection.subscribe(); })
      .then(QCoreApplication::instance(), guarded(this, [this, kind, generation](bool subscribed) {
              Manager& m = manager(kind);
              if (generation != m.generation || !m.listener) return;
              // The private socket sends every signal unasked.
              m.live = subscribed || m.connection.isPeer();
              if (!m.live) return;
              m.heard.start();
              if (!m_heartbeat.isActive()) m_heartbeat.start();
              // What changed before the signals came is asked in full once.
              note(kind, [](ManagerChanges& c) { c.everything = true; });
              Q_EMIT watching(kind);
            }));
}

void LaunchManagerWatch::note(LaunchItemKind kind, const std::function<void(ManagerChanges&)>& change,
                              bool unitsOnly) {
  Manager& m = manager(kind);
  // A signal is an answer: a manager that sends one answers again.
  m.heard.start();
  if (m.stalled) {
    m.stalled = false;
    unitsOnly = false;
    (kind == LaunchItemKind::daemon ? m_changes.system : m_changes.user).everything = true;
  }
  change(kind == LaunchItemKind::daemon ? m_changes.system : m_changes.user);
  // A burst is told once, at most kSettleMs after its first change however long it lasts; units that keep changing
  // are told no sooner than the interval after the last time changes were taken.
  int delay = kSettleMs;
  if (unitsOnly && m_lastTold.isValid() && m_unitIntervalMs > 0)
    delay = std::max<qint64>(kSettleMs, m_unitIntervalMs - m_lastTold.elapsed());
  tellWithin(delay);
}

void LaunchManagerWatch::tellWithin(int delayMs) {
  if (m_settle.isActive() && m_settle.remainingTime() <= delayMs) return;
  m_settle.start(delayMs);
}

void LaunchManagerWatch::heartbeat() {
  for (const LaunchItemKind kind : {LaunchItemKind::agent, LaunchItemKind::daemon}) {
    Manager& m = manager(kind);
    // A manager that keeps sending signals is known to answer; only a quiet one is asked.
    if (!m.live || !m.listener || m.pinging || (m.heard.isValid() && m.heard.elapsed() < kQuietMs)) continue;
    m.pinging = true;
    const int generation = m.generation;
    m.connection.ping(this, [this, kind, generation](bool answered) {
      Manager& m = manager(kind);
      m.pinging = false;
      if (generation != m.generation) return;
      if (answered) {
        m.heard.start();
        if (m.stalled) {
          // Back: what it did meanwhile is asked in full.
          m.stalled = false;
          note(kind, [](ManagerChanges& c) { c.everything = true; });
        }
      } else if (!m.stalled) {
        m.stalled = true;
        tellWithin(0);
      }
    });
  }
}

LaunchItemScanner::LaunchChanges LaunchManagerWatch::take() {
  for (const LaunchItemKind kind : {LaunchItemKind::agent, LaunchItemKind::daemon}) {
    Manager& m = manager(kind);
    // A manager that re-executed or ended closed its private socket: poll it until it answers again.
    if (m.listener && !m.connection.isConnected()) {
      m.live = false;
      m.stalled = false;
      ++m.generation;
      delete m.listener;
      m.listener = nullptr;
      if (!m.connecting) connectManagers(kind == LaunchItemKind::agent, kind == LaunchItemKind::daemon);
    }
  }
  LaunchItemScanner::LaunchChanges out = std::exchange(m_changes, {});
  out.user.watched = m_user.live;
  out.system.watched = m_system.live;
  out.user.stalled = m_user.live && m_user.stalled;
  out.system.stalled = m_system.live && m_system.stalled;
  m_settle.stop();
  m_lastTold.start();
  return out;
}
