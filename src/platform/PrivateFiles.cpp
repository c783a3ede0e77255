#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <cstdio>
#include <sys/stat.h>

namespace PrivateFiles {

QString dataDirectory() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Quorvane");
}

QString configDirectory() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Quorvane");
}

bool ensureDirectory(const QString& path) {
  if (path.isEmpty()) return false;
  if (!QDir().mkpath(path)) return false;
  return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

bool writeAtomically(const QString& path, const QByteArray& bytes, QString* error) {
  const QString folder = QFileInfo(path).absolutePath();
  if (!QFileInfo(folder).isDir() && !ensureDirectory(folder)) {
    if (error) *error = QStringLiteral("Could not create the folder %1").arg(folder);
    return false;
  }
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    if (error) *error = file.errorString();
    return false;
  }
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  if (file.write(bytes) != bytes.size()) {
    if (error) *error = file.errorString();
    file.cancelWriting();
    return false;
  }
  if (!file.commit()) {
    if (error) *error = file.errorString();
    return false;
  }
  return true;
}

QString moveAside(const QString& path) {
  // lstat, not QFileInfo::exists: a dangling link is moved aside as well, and never followed.
  const auto present = [](const QString& p) {
    struct stat info {};
    return ::lstat(QFile::encodeName(p).constData(), &info) == 0;
  };
  if (!present(path)) return {};
  QString target = path + QStringLiteral(".bad");
  for (int n = 2; present(target); ++n) target = path + QStringLiteral(".bad-%1").arg(n);
  return ::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) == 0 ? target : QString();
}

}  // namespace PrivateFiles
