#pragma once

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <optional>

#include "models/AppIdentity.h"
#include "models/ProcessEntry.h"

// The application of a running process: the id its control group names, titled with that id's
// desktop entry, else the executable's application folder. Desktop entries are read once per id
// for the life of the resolver; safe from any thread.
class AppResolver {
 public:
  // `applicationFolders`: where desktop entries are looked for, first match wins.
  explicit AppResolver(QString procRoot = QStringLiteral("/proc"), QStringList applicationFolders = defaultFolders());

  static AppResolver& shared();
  // The desktop's folders of desktop entries (XDG data folders, flatpak's and snap's exports).
  static QStringList defaultFolders();

  std::optional<AppRef> of(const ProcessEntry& process);
  // The application of a control group's text and an executable path, without reading /proc.
  std::optional<AppRef> of(const std::optional<QString>& controlGroup, const std::optional<QString>& path);
  // The desktop entry file read for an application id; empty when none was found.
  QString entryFile(const QString& id);

 private:
  struct Entry {
    QString name;
    QString icon;
    QString file;
  };
  Entry entry(const QString& id);

  const QString m_procRoot;
  const QStringList m_folders;
  QMutex m_lock;
  QHash<QString, Entry> m_entries;
};
