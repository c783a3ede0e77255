/*
 * Reduces stat data to device, inode, size and modification time in nanoseconds; given a path, it
 * follows symbolic links and returns nothing when stat fails.
 */
#include "platform/FileIdentity.h"

#include <QFile>

#include <sys/stat.h>

FileIdentity FileIdentity::of(const struct stat& info) {
  return {quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size),
          qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

std::optional<FileIdentity> FileIdentity::of(const QString& path) {
  struct stat info {};
  if (::stat(QFile::encodeName(path).constData(), &info) != 0) return std::nullopt;
  return of(info);
}
