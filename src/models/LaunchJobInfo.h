#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

// The unit or autostart entry that starts a running executable, as handed to the triage rules.
struct LaunchJobInfo {
  QString label;
  QString plistPath;
  // The newest change of the unit file, its drop-ins and its triggers' (ctime, which no one can set back);
  // absent when unreadable.
  std::optional<QDateTime> modified;
  QStringList datedBy;  // the files of that date: the unit's, its drop-ins', its triggers'
  // The script an interpreter of the job runs (python3 /tmp/x.py), and whether a package installed it.
  std::optional<QString> script;
  bool scriptPackaged = false;
  // What the unit's definition runs (its ExecStart= programs and the scripts their interpreters run), and those of
  // them no package installed.
  QStringList programs;
  QStringList ownPrograms;

  LaunchJobInfo() = default;
  LaunchJobInfo(QString label, QString plistPath, std::optional<QDateTime> modified,
                std::optional<QString> script = std::nullopt, bool scriptPackaged = false)
      : label(std::move(label)), plistPath(std::move(plistPath)), modified(std::move(modified)),
        script(std::move(script)), scriptPackaged(scriptPackaged) {}

  bool operator==(const LaunchJobInfo&) const = default;
};

size_t qHash(const LaunchJobInfo& job, size_t seed = 0);
