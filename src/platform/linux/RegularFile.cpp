/*
 * Reads a whole regular file of at most maxBytes, checking type and size on the open descriptor so
 * that the path cannot change between check and read.
 */
#include "platform/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RegularFile {

Read read(const QByteArray& nativePath, qint64 maxBytes) {
  Read result;
  // O_NONBLOCK keeps the open from waiting on a FIFO with no writer.
  const int fd = ::open(nativePath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return result;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > maxBytes) {
    result.tooLarge = S_ISREG(st.st_mode) && st.st_size > maxBytes;
    ::close(fd);
    return result;
  }
  QByteArray bytes;
  bytes.resize(static_cast<qsizetype>(st.st_size));
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done));
    if (n < 0) {
      ::close(fd);
      return result;
    }
    if (n == 0) break;
    done += n;
  }
  ::close(fd);
  // A file that shrank after fstat ends early, and the unfilled tail is cut off.
  bytes.truncate(done);
  result.bytes = bytes;
  return result;
}

}  // namespace RegularFile
