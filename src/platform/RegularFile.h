#pragma once

#include <QByteArray>
#include <optional>

// Reads a file written by other programs: only a regular file (a link is followed) of at most
// maxBytes, opened without blocking on a FIFO or device.
namespace RegularFile {

struct Read {
  std::optional<QByteArray> bytes;  // absent: missing, not a regular file, unreadable or too large
  bool tooLarge = false;            // a regular file over maxBytes
};

Read read(const QByteArray& nativePath, qint64 maxBytes);

}  // namespace RegularFile
