#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

#include "platform/LaunchdFolders.h"

// Which launchd job's program an executable is, from the property lists of the launchd folders.
// One job list for the whole application, reloaded at most once a minute; safe from any thread.
class LaunchOriginResolver {
 public:
  struct Job {
    QString label;
    QString plistPath;
    std::optional<QString> program;  // symbolic links resolved
    std::optional<QString> bundleProgram;

    bool operator==(const Job&) const = default;
  };

  struct JobRef {
    QString label;
    QString plistPath;

    bool operator==(const JobRef&) const = default;
  };

  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  static constexpr std::chrono::seconds kMaxAge{60};

  explicit LaunchOriginResolver(LaunchdFolders folders, Clock clock = &std::chrono::steady_clock::now);

  // The application's one resolver over the real folders of the real user's home.
  static LaunchOriginResolver& shared();

  // The folders, searched in this order.
  QStringList directories() const { return m_folders.all(); }

  std::optional<JobRef> job(const QString& executable);
  // The kept list, reloaded when it is a minute old or was never loaded.
  QList<Job> currentJobs();
  // Reads every folder from disk.
  QList<Job> loadJobs() const;

 private:
  const LaunchdFolders m_folders;
  const Clock m_clock;
  QMutex m_lock;
  QList<Job> m_jobs;
  std::optional<std::chrono::steady_clock::time_point> m_loadedAt;
};
