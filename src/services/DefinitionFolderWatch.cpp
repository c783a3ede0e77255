#include "services/DefinitionFolderWatch.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

namespace {

// The folder itself when it exists, else its nearest existing parent.
QString nearestExisting(const QString& folder) {
  QString path = folder;
  while (!QFileInfo(path).isDir()) {
    const QString up = QFileInfo(path).path();
    if (up == path) return {};
    path = up;
  }
  return path;
}

}  // namespace

DefinitionFolderWatch::DefinitionFolderWatch(const QStringList& folders, const QStringList& entryFolders,
                                             QObject* parent)
    : QObject(parent) {
  for (const QString& folder : folders)
    if (folder.startsWith(QLatin1Char('/')) && !m_folders.contains(QDir::cleanPath(folder)))
      m_folders << QDir::cleanPath(folder);
  for (const QString& folder : entryFolders) m_entryFolders.insert(QDir::cleanPath(folder));
  m_settle.setSingleShot(true);
  m_settle.setInterval(kSettleMs);
  connect(&m_settle, &QTimer::timeout, this, &DefinitionFolderWatch::look);
  connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this](const QString& path) {
    if (m_existing.contains(path)) m_touched = true;
    if (!m_settle.isActive()) m_settle.start();
  });
  connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this](const QString& path) {
    // The watch may be on a file an editor's rename replaced: watched again, under its path, at the next look.
    m_stale.insert(path);
    m_touched = true;
    if (!m_settle.isActive()) m_settle.start();
  });
  sync();
}

QStringList DefinitionFolderWatch::watchedPaths() const { return m_watcher.directories() + m_watcher.files(); }

// The watches follow the folders as they are now: a folder made since is watched itself, one removed through its
// parent, an entry written since is watched and one replaced (an editor's rename) watched again.
void DefinitionFolderWatch::sync() {
  QStringList stale(m_stale.cbegin(), m_stale.cend());
  m_stale.clear();
  for (const QString& path : m_watcher.directories())
    if (!QFileInfo(path).isDir()) stale << path;
  if (!stale.isEmpty()) m_watcher.removePaths(stale);
  QSet<QString> want, existing;
  for (const QString& folder : std::as_const(m_folders)) {
    const QString at = nearestExisting(folder);
    if (at.isEmpty()) continue;
    want.insert(at);
    if (at != folder) continue;
    existing.insert(folder);
    if (!m_entryFolders.contains(folder)) continue;
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.desktop")}, QDir::Files | QDir::System);
    if (files.size() > kMaxEntryFiles) continue;
    for (const QString& name : files) want.insert(folder + QLatin1Char('/') + name);
  }
  QStringList drop;
  for (const QString& path : watchedPaths())
    if (!want.contains(path)) drop << path;
  if (!drop.isEmpty()) m_watcher.removePaths(drop);
  const QStringList now = watchedPaths();
  QStringList add;
  for (const QString& path : std::as_const(want))
    if (!now.contains(path)) add << path;
  if (!add.isEmpty()) m_watcher.addPaths(add);  // one that vanished meanwhile is not watched: the next look sees it
  m_existing = existing;
}

void DefinitionFolderWatch::look() {
  const QSet<QString> before = m_existing;
  sync();
  // A parent's other changes (a busy ~/.config) tell nothing unless one of the folders came or went.
  if (std::exchange(m_touched, false) || m_existing != before) Q_EMIT changed();
}
