#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace testsupport {

// Writes the file, making its folders; executable: runnable by its owner (and group and others when asked). True
// when all of it was written.
inline bool writeFile(const QString& path, const QByteArray& text, bool executable = false, bool forAll = true) {
  if (!QDir().mkpath(QFileInfo(path).path())) return false;
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) return false;
  f.close();
  const QFileDevice::Permissions run =
      forAll ? QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther : QFileDevice::ExeOwner;
  return !executable || f.setPermissions(f.permissions() | run);
}

}  // namespace testsupport
