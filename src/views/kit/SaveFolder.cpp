/*
 * Picks the folder a save dialog opens in and stores the one last used, under a single defaults
 * key that reading and writing share.
 */
#include "views/kit/SaveFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/UserDefaults.h"

namespace {

// A relative path would be resolved against the working directory, so it does not count.
bool isFolder(const QString& path) { return !path.isEmpty() && QDir::isAbsolutePath(path) && QFileInfo(path).isDir(); }

}  // namespace

namespace SaveFolder {

QString start(const QString& last, const QString& documents, const QString& home) {
  if (isFolder(last)) return last;
  if (isFolder(documents)) return documents;
  return home;
}

QString start(const UserDefaults& defaults) {
  const QVariant last = defaults.object(QLatin1String(kKey));
  // A stored value that is not a string counts as none, and the choice falls to Documents.
  return start(last.typeId() == QMetaType::QString ? last.toString() : QString(),
               QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), QDir::homePath());
}

void remember(UserDefaults& defaults, const QString& savedFile) {
  if (savedFile.isEmpty()) return;
  const QString folder = QFileInfo(savedFile).absolutePath();
  if (defaults.object(QLatin1String(kKey)) != QVariant(folder)) defaults.setObject(folder, QLatin1String(kKey));
}

}  // namespace SaveFolder
