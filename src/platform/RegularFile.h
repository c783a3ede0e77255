#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Reads of stored files that another program may have replaced: only a regular file is read,
// never through a link, never blocking on a FIFO or device, and never more than a limit.
namespace RegularFile {

struct Read {
  QByteArray bytes;
  int error = 0;            // errno of the failure; 0 when the bytes were read
  bool notRegular = false;  // a link, FIFO, device or folder stands at the path
};

Read read(const QString& path, qint64 maxBytes);

// What stands at the path, without following a link: 0 when something does, else errno
// (ENOENT when nothing does).
int presence(const QString& path);
// True when something other than a regular file or a folder stands at the path.
bool isSpecial(const QString& path);

// For files of other programs that may legitimately be links (unit files, desktop entries,
// property lists): a link is followed, but only a regular file of at most maxBytes is read; a FIFO or
// device is never opened.
struct FollowedRead {
  std::optional<QByteArray> bytes;  // absent: missing, not a regular file, unreadable or too large
  bool tooLarge = false;            // a regular file over maxBytes
  int error = 0;                    // errno of a failed look or open (EACCES, ENOENT, ELOOP, …)
  bool dangling = false;            // a link to nothing
  unsigned fileType = 0;            // S_IFIFO, S_IFCHR, S_IFSOCK, S_IFDIR…: what stands there instead of a file
};
FollowedRead readFollowingLinks(const QByteArray& nativePath, qint64 maxBytes);

}  // namespace RegularFile
