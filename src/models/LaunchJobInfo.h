#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// The unit or autostart entry that starts a running executable, as handed to the triage rules.
struct LaunchJobInfo {
  QString label;
  QString plistPath;
  std::optional<QDateTime> modified;  // the newest of the unit file and its drop-ins; absent when unreadable
  // The script an interpreter of the job runs (python3 /tmp/x.py), and whether a package installed it.
  std::optional<QString> script;
  bool scriptPackaged = false;

  LaunchJobInfo() = default;
  LaunchJobInfo(QString label, QString plistPath, std::optional<QDateTime> modified,
                std::optional<QString> script = std::nullopt, bool scriptPackaged = false)
      : label(std::move(label)), plistPath(std::move(plistPath)), modified(std::move(modified)),
        script(std::move(script)), scriptPackaged(scriptPackaged) {}

  bool operator==(const LaunchJobInfo&) const = default;
};

size_t qHash(const LaunchJobInfo& job, size_t seed = 0);
