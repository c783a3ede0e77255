#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "platform/FileIdentity.h"
#include "platform/KernelRoot.h"

// Finds the file a process's command line names the way the process itself would: inside its own
// root, relative names from its own working folder, links followed only inside that root. Nothing
// is opened for reading and nothing waits: a FIFO or a device is found, but is no regular file.
namespace ScriptFile {

// Where the process sees its files, as far as this program may look.
struct Place {
  bool readable = false;      // its root and working folder could be opened (its own user's or root)
  bool sameRoot = false;      // it sees the files through this program's own root and mount namespace
  bool ownUserNamespace = false;  // its user namespace is this program's
  quint64 rootDevice = 0, rootInode = 0, mountNamespace = 0;
};

struct Found {
  QString path;  // inside the process's root; links resolved where it shares this program's root
  // The same file as this program reaches it: `path` in the same root, else under <proc>/<pid>/root.
  QString reachable;
  QString rootFolder;  // <proc>/<pid>/root for another root, else empty
  bool regular = false;
  FileIdentity identity;
};

Place placeOf(qint32 pid, const KernelRoot& root = {});

// The file `word` names for the process at `place` (absolute, or from its working folder); none
// when the process cannot be looked into, the name leads nowhere, or out of its root.
std::optional<Found> find(qint32 pid, const QString& word, const Place& place, const KernelRoot& root = {});

// The process's command line, argv[0] first; none when it cannot be read.
std::optional<QStringList> arguments(qint32 pid, const KernelRoot& root = {});

}  // namespace ScriptFile
