#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>

// Tells when what a set of definition folders holds changes: a file added, removed or renamed in one, an entry
// file of a folder of entries changed in place, a folder made or removed. A folder that does not exist yet is
// watched through its nearest existing parent, whose other changes cost a look at which folders exist and nothing
// more. A burst of changes is looked at once. Lives on the GUI thread; never blocks it for long.
class DefinitionFolderWatch : public QObject {
  Q_OBJECT

 public:
  // entryFolders: those of folders whose files are watched one by one (an edit in place changes no folder).
  DefinitionFolderWatch(const QStringList& folders, const QStringList& entryFolders, QObject* parent = nullptr);

  // How long a burst of changes is gathered before it is looked at.
  static constexpr int kSettleMs = 100;
  // A folder of entries holding more files than this has only the folder watched (inotify watches are few).
  static constexpr int kMaxEntryFiles = 512;

  // The paths watched now: the folders that exist, the parents of those that do not, the entry files.
  QStringList watchedPaths() const;

 Q_SIGNALS:
  void changed();

 private:
  void sync();
  void look();

  QStringList m_folders;
  QSet<QString> m_entryFolders;
  QSet<QString> m_existing;  // of m_folders, those that exist
  QSet<QString> m_stale;     // entry files whose watch may be on a file no longer there
  QFileSystemWatcher m_watcher;
  QTimer m_settle;
  bool m_touched = false;  // a change came from a folder or an entry file itself, not only from a parent
};
