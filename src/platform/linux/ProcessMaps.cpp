#include "platform/ProcessMaps.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

namespace ProcessMaps {

namespace {

constexpr qsizetype kMaxBytes = 64 << 20;  // a process of a million mappings is judged by its first ones

bool hex(QByteArrayView text, quint64& out) {
  if (text.isEmpty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out, 16);
  return error == std::errc() && end == text.data() + text.size();
}

// The next space-separated field from `at`, skipping the spaces before it.
QByteArrayView field(QByteArrayView line, qsizetype& at) {
  while (at < line.size() && line[at] == ' ') ++at;
  const qsizetype start = at;
  while (at < line.size() && line[at] != ' ') ++at;
  return line.sliced(start, at - start);
}

// The kernel escapes a line break in a path as "\012" and nothing else; a backslash stays itself.
QByteArray unescape(QByteArrayView path) {
  QByteArray out;
  out.reserve(path.size());
  for (qsizetype i = 0; i < path.size(); ++i) {
    if (path[i] == '\\' && i + 3 < path.size() && path.sliced(i + 1, 3) == "012") {
      out.append('\n');
      i += 3;
    } else {
      out.append(path[i]);
    }
  }
  return out;
}

}  // namespace

QList<CodeFile> parse(QByteArrayView maps) {
  QList<CodeFile> out;
  QSet<std::pair<quint64, quint64>> seen;
  qsizetype start = 0;
  while (start < maps.size()) {
    qsizetype end = maps.indexOf('\n', start);
    if (end < 0) end = maps.size();
    const QByteArrayView line = maps.sliced(start, end - start);
    start = end + 1;
    // "start-end perms offset major:minor inode     path"
    qsizetype at = 0;
    const QByteArrayView range = field(line, at), perms = field(line, at);
    field(line, at);  // offset
    const QByteArrayView device = field(line, at), inodeText = field(line, at);
    if (perms.size() < 3 || perms[2] != 'x') continue;
    const qsizetype dash = range.indexOf('-'), colon = device.indexOf(':');
    quint64 low = 0, major = 0, minor = 0, inode = 0;
    if (dash <= 0 || colon <= 0 || !hex(range.first(dash), low) || !hex(device.first(colon), major) ||
        !hex(device.sliced(colon + 1), minor))
      continue;
    const auto [inodeEnd, inodeError] = std::from_chars(inodeText.data(), inodeText.data() + inodeText.size(), inode);
    if (inodeError != std::errc() || inodeEnd != inodeText.data() + inodeText.size() || inode == 0) continue;
    while (at < line.size() && line[at] == ' ') ++at;
    QByteArrayView name = line.sliced(at);
    if (!name.startsWith('/')) continue;
    CodeFile file;
    file.device = quint64(makedev(unsigned(major), unsigned(minor)));
    file.inode = inode;
    file.start = low;
    static constexpr QByteArrayView kDeleted(" (deleted)");
    if (name.endsWith(kDeleted)) {
      file.deleted = true;
      name.chop(kDeleted.size());
    }
    file.path = QFile::decodeName(unescape(name));
    const auto key = std::pair{file.device, file.inode};
    if (seen.contains(key)) continue;
    seen.insert(key);
    out.append(std::move(file));
  }
  return out;
}

std::optional<QList<CodeFile>> read(int folderFd) {
  const int fd = ::openat(folderFd, "maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // The kernel hands maps over a page or so per read, whole lines each.
  QByteArray text(64 << 10, Qt::Uninitialized);
  qsizetype used = 0;
  for (;;) {
    if (used == text.size()) {
      if (text.size() >= kMaxBytes) break;
      text.resize(text.size() * 2);
    }
    const ssize_t n = ::read(fd, text.data() + used, size_t(text.size() - used));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    used += n;
  }
  ::close(fd);
  // A process whose memory is gone (a zombie) has empty maps: no code to judge, not "none".
  if (used == 0) return std::nullopt;
  return parse(QByteArrayView(text.constData(), used));
}

quint64 fingerprint(const QList<CodeFile>& files) {
  // Order-free: a library mapped elsewhere is the same code.
  quint64 sum = 0x9e3779b97f4a7c15ULL;
  for (const CodeFile& file : files) sum += quint64(qHashMulti(0x51ed27, file.device, file.inode)) * 0x100000001b3ULL;
  return sum <= kUnreadable ? sum + 2 : sum;
}

bool isLoaderName(const QString& path) {
  const QString leaf = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
  return (leaf.startsWith(QLatin1String("ld-")) || leaf.startsWith(QLatin1String("ld.so"))) &&
         leaf.contains(QLatin1String(".so"));
}

}  // namespace ProcessMaps
