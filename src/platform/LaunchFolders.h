#pragma once

#include <QList>
#include <QString>

#include "models/LaunchItem.h"

// The folders systemd and the desktop read start-up definitions from, in scan order. Injectable
// so the whole launch-item road runs on fixture folders.
struct LaunchFolder {
  QString path;
  LaunchItemKind kind = LaunchItemKind::agent;
  LaunchItemScope scope = LaunchItemScope::user;
  bool autostart = false;  // desktop entries rather than units

  bool operator==(const LaunchFolder&) const = default;
};

struct LaunchFolders {
  QList<LaunchFolder> folders;

  // The real folders in systemd's search order: configHome is $XDG_CONFIG_HOME (or <home>/.config); root
  // prefixes the machine-wide folders (empty for the real ones, a fixture tree in tests). home, when given, is
  // another user's: their data home is taken from it rather than from this environment. runtimeDir, when given, is
  // the user's runtime folder (else $XDG_RUNTIME_DIR for the real folders): its control, transient, generated and
  // runtime units.
  static LaunchFolders standard(const QString& configHome, const QString& root = QString(),
                                const QString& home = QString(), const QString& runtimeDir = QString());
  // $XDG_CONFIG_HOME when it is an absolute path, else <home>/.config.
  static QString configHome(const QString& home);
};
