/*
 * Keeps one icon per key: icon() shortens the path, tries the hash, then asks the injected
 * workspace functions, with the generic icon replacing a null result.
 */
#include "views/kit/IconCache.h"

#include "views/kit/WorkspaceIcons.h"

IconCache& IconCache::shared() {
  static IconCache* const instance = new IconCache(Workspace{
      [](const QString& path) { return WorkspaceIcons::iconForFile(path); },
      [] { return WorkspaceIcons::executableIcon(); },
  });
  return *instance;
}

IconCache::IconCache(Workspace workspace) : m_workspace(std::move(workspace)) {}

QString IconCache::key(const QString& path) {
  const qsizetype at = path.indexOf(QLatin1String(".app/"));
  if (at < 0) return path;
  // "/Applications/A.app/Contents/B.app/x" gives "/Applications/A.app", so nested helpers share
  // the outer bundle's entry.
  return path.left(at) + QLatin1String(".app");
}

const QIcon& IconCache::generic() {
  if (!m_generic) m_generic = m_workspace.executableIcon();
  return *m_generic;
}

QIcon IconCache::icon(const ProcessEntry& entry) {
  if (!entry.path) return generic();
  const QString cacheKey = key(*entry.path);
  if (const auto found = m_cache.constFind(cacheKey); found != m_cache.constEnd()) return *found;
  QIcon found = m_workspace.iconForFile(cacheKey);
  if (found.isNull()) found = generic();
  // The fallback is stored too, so a path without an icon is not looked up again.
  m_cache.insert(cacheKey, found);
  return found;
}
