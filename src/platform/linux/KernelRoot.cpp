/*
 * Builds paths below a proc and a sys folder and reads files there, so the same code serves the
 * running kernel or a canned copy in another folder. The live flag parts the two: uptime() asks
 * the clock only when it is set, and otherwise parses the copy's uptime file.
 */
#include "platform/KernelRoot.h"

#include <QFile>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

KernelRoot KernelRoot::canned(const QString& folder) {
  return {folder + QStringLiteral("/proc"), folder + QStringLiteral("/sys"), false};
}

QByteArray KernelRoot::procPath(const QByteArray& relative) const {
  return QFile::encodeName(proc) + '/' + relative;
}

QByteArray KernelRoot::sysPath(const QByteArray& relative) const {
  return QFile::encodeName(sys) + '/' + relative;
}

std::optional<QByteArray> KernelRoot::readFile(const QByteArray& path, qsizetype maxBytes) {
  const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // Files under /proc report size 0: read until the end, growing as needed.
  QByteArray data(maxBytes >= 0 ? std::min<qsizetype>(maxBytes, 4096) : 4096, Qt::Uninitialized);
  qsizetype used = 0;
  for (;;) {
    // A negative maxBytes never equals used, so it means no limit.
    if (used == maxBytes) break;
    // With a limit of 10000 the buffer grows 4096, 8192, 10000, never past the limit.
    if (used == data.size()) data.resize(maxBytes >= 0 ? std::min(data.size() * 2, maxBytes) : data.size() * 2);
    const ssize_t n = ::read(fd, data.data() + used, size_t(data.size() - used));
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    used += n;
  }
  ::close(fd);
  data.truncate(used);
  return data;
}

double KernelRoot::uptime() const {
  if (live) {
    timespec now{};
    // CLOCK_BOOTTIME also counts time spent suspended, as /proc/uptime does.
    if (clock_gettime(CLOCK_BOOTTIME, &now) == 0) return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
  }
  const auto text = readProc("uptime");
  if (!text) return 0;
  // "350.25 1200.50" gives 350.25, the first number being the uptime; unparsable text leaves 0.
  const QByteArray first = text->split(' ').value(0).trimmed();
  double seconds = 0;
  std::from_chars(first.constData(), first.constData() + first.size(), seconds);
  return seconds;
}
