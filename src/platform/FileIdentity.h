#pragma once

#include <QHashFunctions>
#include <QString>
#include <optional>

struct stat;

// What identifies the contents of a file without reading it: a replaced or rewritten file gets
// another identity.
struct FileIdentity {
  quint64 device = 0;
  quint64 inode = 0;
  qint64 size = 0;
  qint64 modifiedNs = 0;
  bool operator==(const FileIdentity&) const = default;

  static FileIdentity of(const struct stat& info);
  // Of the file at the path, through links; absent when it cannot be read.
  static std::optional<FileIdentity> of(const QString& path);
};

inline size_t qHash(const FileIdentity& id, size_t seed = 0) {
  return qHashMulti(seed, id.device, id.inode, id.size, id.modifiedNs);
}
