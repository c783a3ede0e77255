/*
 * Checks that a name is absolute and leads to something, by lstat alone or, given an image, by
 * comparing device and inode.
 */
#include "platform/RevealablePath.h"

#include <QFile>

#include <sys/stat.h>

namespace RevealablePath {

bool revealable(const QString& path, const std::optional<ImageIdentity>& image) {
  // A null character would cut the C string short and test another path.
  if (!path.startsWith(QLatin1Char('/')) || path.contains(QChar(0))) return false;
  const QByteArray native = QFile::encodeName(path);
  if (!image) return revealable(native);
  struct stat named{};
  // stat follows links, so a link to the running image matches too.
  return ::stat(native.constData(), &named) == 0 && quint64(named.st_dev) == image->device &&
         quint64(named.st_ino) == image->inode;
}

bool revealable(const QByteArray& nativePath) {
  if (!nativePath.startsWith('/') || nativePath.contains('\0')) return false;
  struct stat named{};
  return ::lstat(nativePath.constData(), &named) == 0;
}

}  // namespace RevealablePath
