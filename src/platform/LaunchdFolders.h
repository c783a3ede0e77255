#pragma once

#include <QString>
#include <QStringList>

// The five folders launchd reads job definitions from, in search order. Injectable so the
// whole launch-item road runs on fixture folders; on a machine without launchd they are absent.
struct LaunchdFolders {
  QString userAgents;     // <home>/Library/LaunchAgents
  QString globalAgents;   // /Library/LaunchAgents
  QString globalDaemons;  // /Library/LaunchDaemons
  QString systemAgents;   // /System/Library/LaunchAgents
  QString systemDaemons;  // /System/Library/LaunchDaemons

  QStringList all() const { return {userAgents, globalAgents, globalDaemons, systemAgents, systemDaemons}; }

  // The real folders for the given home folder.
  static LaunchdFolders forHome(const QString& home) {
    return {home + QStringLiteral("/Library/LaunchAgents"), QStringLiteral("/Library/LaunchAgents"),
            QStringLiteral("/Library/LaunchDaemons"), QStringLiteral("/System/Library/LaunchAgents"),
            QStringLiteral("/System/Library/LaunchDaemons")};
  }
};
