#pragma once

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>

#include <unistd.h>

#include "platform/LaunchFolders.h"

// Which unit started a process, from its control group (/proc/<pid>/cgroup), and which listed
// definition that unit is. The name index of the launch folders is kept for the whole
// application and reloaded at most once a minute; safe from any thread.
class LaunchOriginResolver {
 public:
  // Where a process sits in the unified control-group tree.
  struct ControlGroup {
    enum class Kind {
      service,   // a service unit: unit is its name
      appScope,  // an application the desktop started (app-….scope)
      session,   // a login session (session-N.scope)
      other,     // init.scope, a slice, or anything else
    };
    Kind kind = Kind::other;
    QString unit;              // the last unit named in the path (a service, a scope)
    bool userManager = false;  // under user@<uid>.service
    std::optional<quint32> uid;  // that <uid>
    bool operator==(const ControlGroup&) const = default;
  };

  struct JobRef {
    QString label;      // the unit, or for a desktop's autostart unit the entry's file name
    QString plistPath;  // the listed definition; empty when the unit has none in the folders
    bool operator==(const JobRef&) const = default;
  };

  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  static constexpr std::chrono::seconds kMaxAge{60};

  explicit LaunchOriginResolver(LaunchFolders folders, QString procRoot = QStringLiteral("/proc"),
                                Clock clock = &std::chrono::steady_clock::now);

  // The application's one resolver over the real folders and /proc.
  static LaunchOriginResolver& shared();

  // The text of a cgroup file: the unified ("0::") line, else (or when it is the bare root "/" of a hybrid
  // layout) the systemd v1 hierarchy's.
  static std::optional<ControlGroup> parseControlGroup(const QString& text);
  std::optional<ControlGroup> controlGroup(qint32 pid) const;

  // The service that runs the process, with its definition when one is listed.
  std::optional<JobRef> job(qint32 pid);
  std::optional<JobRef> job(const ControlGroup& group);

  // Definition paths by manager ("s:" or "u:") and unit name, reloaded when a minute old.
  QHash<QString, QString> currentIndex();
  QHash<QString, QString> loadIndex() const;
  // Another user's units, from their own folders (by their home in the password database).
  QHash<QString, QString> userIndex(quint32 uid);
  static QHash<QString, QString> indexOf(const LaunchFolders& folders);

 private:
  const LaunchFolders m_folders;
  const QString m_procRoot;
  const Clock m_clock;
  QMutex m_lock;
  QHash<QString, QString> m_index;
  std::optional<std::chrono::steady_clock::time_point> m_loadedAt;
  QHash<quint32, std::pair<std::chrono::steady_clock::time_point, QHash<QString, QString>>> m_userIndexes;
  const quint32 m_uid = static_cast<quint32>(::getuid());
};
