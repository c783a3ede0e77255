#pragma once

#include <QHash>
#include <QIcon>
#include <QString>
#include <functional>
#include <optional>

#include "models/ProcessEntry.h"

// Application icons of processes, one per bundle or executable path, kept for the
// life of the process. GUI thread only: it has no lock.
class IconCache {
 public:
  // Where the icons come from; injectable so tests can count the lookups.
  struct Workspace {
    std::function<QIcon(const QString& path)> iconForFile;
    std::function<QIcon()> executableIcon;
  };

  static IconCache& shared();

  explicit IconCache(Workspace workspace);

  // Never a null icon: an entry without a path gets the generic executable icon.
  QIcon icon(const ProcessEntry& entry);

  // The outermost bundle of the path (cut before its first ".app/", plus ".app"), or the path.
  static QString key(const QString& path);

  qsizetype cachedCount() const { return m_cache.size(); }

 private:
  const QIcon& generic();

  Workspace m_workspace;
  QHash<QString, QIcon> m_cache;
  std::optional<QIcon> m_generic;
};
