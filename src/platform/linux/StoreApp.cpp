#include "platform/StoreApp.h"

#include <QFile>
#include <QRegularExpression>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/OwnedFd.h"

namespace StoreApp {

namespace {

constexpr qsizetype kInfoLimit = 256 * 1024;

using Fd = OwnedFd;

// A handle on the path itself (O_PATH: nothing is opened for reading, so a FIFO's writer is never
// woken), its links resolved inside the root.
int pathHandle(int rootFd, const QByteArray& relative) {
  open_how how{};
  how.flags = O_PATH | O_CLOEXEC;
  how.resolve = RESOLVE_IN_ROOT | RESOLVE_NO_MAGICLINKS;
  const int fd = int(::syscall(SYS_openat2, rootFd, relative.constData(), &how, sizeof how));
  if (fd >= 0 || errno != ENOSYS) return fd;
  // Before Linux 5.6: step by step, following no link at all.
  int at = ::fcntl(rootFd, F_DUPFD_CLOEXEC, 0);
  const QList<QByteArray> parts = relative.split('/');
  for (qsizetype i = 0; at >= 0 && i < parts.size(); ++i) {
    if (parts[i].isEmpty() || parts[i] == ".") continue;
    const int next = parts[i] == ".." ? -1 : ::openat(at, parts[i].constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    ::close(at);
    at = next;
  }
  return at;
}

// The value of `key` in the first of `groups` that has it, of an ini-style text.
std::optional<QString> iniValue(const QByteArray& text, std::initializer_list<QByteArrayView> groups, QByteArrayView key) {
  for (const QByteArrayView group : groups) {
    bool inGroup = false;
    for (const QByteArray& raw : text.split('\n')) {
      const QByteArrayView line = QByteArrayView(raw).trimmed();
      if (line.startsWith('[')) {
        inGroup = line.size() == group.size() + 2 && line.sliced(1, group.size()) == group;
        continue;
      }
      if (inGroup && line.startsWith(key) && line.sliced(key.size()).trimmed().startsWith('=')) {
        const QString value = QString::fromUtf8(line.sliced(key.size()).trimmed().sliced(1).trimmed());
        if (!value.isEmpty()) return value;
      }
    }
  }
  return std::nullopt;
}

// A top-level `key: value` of a YAML text, quotes removed; malformed lines are passed over.
std::optional<QString> yamlValue(const QByteArray& text, QByteArrayView key) {
  for (const QByteArray& raw : text.split('\n')) {
    const QByteArrayView line(raw);
    if (!line.startsWith(key) || line.size() <= key.size() || line[key.size()] != ':') continue;
    QString value = QString::fromUtf8(line.sliced(key.size() + 1)).trimmed();
    if (value.size() >= 2 && (value.front() == QLatin1Char('\'') || value.front() == QLatin1Char('"')) &&
        value.back() == value.front())
      value = value.sliced(1, value.size() - 2);
    if (!value.isEmpty()) return value;
  }
  return std::nullopt;
}

std::optional<SignatureInfo> flatpak(int rootFd) {
  const RootedFile info = readInRoot(rootFd, ".flatpak-info", kInfoLimit);
  if (!info.regular) return std::nullopt;
  SignatureInfo result;
  result.kind = SigningKind::appStore;
  result.store = QStringLiteral("Flatpak");
  if (!info.text) return result;  // a Flatpak's sandbox whose description is too large to read
  result.identifier = iniValue(*info.text, {"Application", "Runtime"}, "name");
  if (const auto remote = iniValue(*info.text, {"Instance"}, "origin")) {
    result.teamID = *remote;
    result.authorities = {*remote};
  }
  result.packageVersion = iniValue(*info.text, {"Instance"}, "branch");
  return result;
}

std::optional<SignatureInfo> snap(int rootFd, const QString& inside) {
  // /snap/<name>/<revision>/…, as snapd names its mounts ("name_key" for a second instance).
  static const QRegularExpression mount(QStringLiteral("^/snap/([a-z0-9][a-z0-9_-]*)/(x?[0-9]+)/."));
  const QRegularExpressionMatch match = mount.match(inside);
  if (!match.hasMatch()) return std::nullopt;
  const RootedFile yaml = readInRoot(
      rootFd, QFile::encodeName(QStringLiteral("snap/%1/%2/meta/snap.yaml").arg(match.captured(1), match.captured(2))),
      kInfoLimit);
  if (!yaml.regular) return std::nullopt;
  SignatureInfo result;
  result.kind = SigningKind::appStore;
  result.store = QStringLiteral("Snap");
  result.identifier = match.captured(1);
  // The publisher is none of snap.yaml's business: its author writes it. Only snapd's store
  // records say who published a snap, so none is named here.
  if (yaml.text) result.packageVersion = yamlValue(*yaml.text, "version");
  return result;
}

}  // namespace

RootedFile readInRoot(int rootFd, const QByteArray& relative, qsizetype limit) {
  RootedFile out;
  const Fd path(pathHandle(rootFd, relative));
  struct stat info{};
  if (path.get() < 0 || ::fstat(path.get(), &info) != 0 || !S_ISREG(info.st_mode)) return out;
  out.regular = true;
  if (info.st_size > limit) return out;
  // Opened for reading through our own handle: the very file that was checked, and no other.
  const Fd file(::open(("/proc/self/fd/" + QByteArray::number(path.get())).constData(),
                       O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  struct stat opened{};
  if (file.get() < 0 || ::fstat(file.get(), &opened) != 0 || opened.st_dev != info.st_dev ||
      opened.st_ino != info.st_ino)
    return out;
  QByteArray text(limit + 1, Qt::Uninitialized);
  qsizetype done = 0;
  while (done < text.size()) {
    const ssize_t n = ::pread(file.get(), text.data() + done, size_t(text.size() - done), off_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return out;
    if (n == 0) break;
    done += n;
  }
  if (done > limit) return out;  // grew past the limit since
  out.text = text.first(done);
  return out;
}

std::optional<SignatureInfo> read(int rootFd, const QString& inside) {
  if (auto app = flatpak(rootFd)) return app;
  return snap(rootFd, inside);
}

std::optional<SignatureInfo> read(const QString& root, const QString& inside) {
  const Fd fd(::open(QFile::encodeName(root).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) return std::nullopt;
  return read(fd.get(), inside);
}

}  // namespace StoreApp
