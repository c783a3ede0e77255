/*
 * Reads whole files under a byte limit in two ways: one refuses a link as the last part of the
 * path, the other follows links. Both check type and size on the open descriptor, so the answer
 * holds for the file that is then read.
 */
#include "platform/RegularFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RegularFile {

Read read(const QString& path, qint64 maxBytes) {
  Read result;
  const QByteArray native = QFile::encodeName(path);
  // O_NOFOLLOW makes a link at the end of the path fail with ELOOP, which is why that errno sets
  // notRegular below.
  const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    result.error = errno;
    result.notRegular = errno == ELOOP;
    return result;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    result.error = errno;
  } else if (!S_ISREG(info.st_mode)) {
    result.error = EINVAL;
    result.notRegular = true;
  } else if (info.st_size > maxBytes) {
    result.error = EFBIG;
  } else {
    result.bytes.resize(qsizetype(info.st_size));
    qsizetype done = 0;
    while (result.error == 0) {
      // The size from fstat is only a first guess, as the file can grow meanwhile. With 100 bytes
      // and a limit of 1000 the buffer grows to 1001: a read of 0 ends the loop, while a 1001st
      // byte takes done past the limit and gives EFBIG.
      if (done == result.bytes.size()) result.bytes.resize(std::min<qsizetype>(done * 2 + 4096, maxBytes + 1));
      const ssize_t n = ::read(fd, result.bytes.data() + done, size_t(result.bytes.size() - done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) result.error = errno;
      else if (n == 0) break;
      else done += n;
      if (done > maxBytes) result.error = EFBIG;
    }
    result.bytes.resize(done);
  }
  ::close(fd);
  // A partial read is not handed out. An empty file gives empty bytes too, so only error tells the
  // two apart.
  if (result.error) result.bytes.clear();
  return result;
}

int presence(const QString& path) {
  struct stat info {};
  return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? 0 : errno;
}

bool isSpecial(const QString& path) {
  struct stat info {};
  // lstat looks at a link itself, so a link counts as special; a failed look counts as not
  // special.
  if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return false;
  return !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

FollowedRead readFollowingLinks(const QByteArray& nativePath, qint64 maxBytes) {
  FollowedRead result;
  // What stands at the end of the links is looked at before anything is opened: opening a FIFO can
  // wake its writer even without blocking.
  struct stat st {};
  if (::stat(nativePath.constData(), &st) != 0) {
    result.error = errno;
    struct stat link {};
    result.dangling = result.error == ENOENT && ::lstat(nativePath.constData(), &link) == 0 && S_ISLNK(link.st_mode);
    return result;
  }
  if (!S_ISREG(st.st_mode)) {
    result.fileType = st.st_mode & S_IFMT;
    return result;
  }
  if (st.st_size > maxBytes) {
    result.tooLarge = true;
    return result;
  }
  const int fd = ::open(nativePath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    result.error = errno;
    return result;
  }
  // The file may have been swapped between the look and the open.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > maxBytes) {
    result.tooLarge = S_ISREG(st.st_mode) && st.st_size > maxBytes;
    if (!S_ISREG(st.st_mode)) result.fileType = st.st_mode & S_IFMT;
    ::close(fd);
    return result;
  }
  QByteArray bytes;
  bytes.resize(static_cast<qsizetype>(st.st_size));
  qsizetype done = 0;
  // Unlike read(), this stops at the size fstat gave: bytes appended later are left out, and a
  // file that shrank ends early and is truncated to done.
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result.error = errno;
      ::close(fd);
      return result;
    }
    if (n == 0) break;
    done += n;
  }
  ::close(fd);
  bytes.truncate(done);
  result.bytes = bytes;
  return result;
}

}  // namespace RegularFile
