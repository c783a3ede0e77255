#include "platform/BusProbe.h"

#include <QByteArray>
#include <QStringList>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace BusProbe {

namespace {

// A value of a D-Bus address: "%XX" stands for the byte XX.
std::optional<QByteArray> unescaped(QStringView value) {
  QByteArray out;
  const QByteArray bytes = value.toUtf8();
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '%') {
      out += bytes[i];
      continue;
    }
    if (i + 2 >= bytes.size()) return std::nullopt;
    bool ok = false;
    const int byte = bytes.mid(i + 1, 2).toInt(&ok, 16);
    if (!ok) return std::nullopt;
    out += char(byte);
    i += 2;
  }
  return out;
}

class Socket {
 public:
  Socket() : m_fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) {}
  ~Socket() {
    if (m_fd >= 0) ::close(m_fd);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return m_fd; }

 private:
  int m_fd;
};

Reach probeUnix(const QByteArray& name, bool abstract, std::chrono::steady_clock::time_point deadline) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const qsizetype offset = abstract ? 1 : 0;
  if (name.isEmpty() || name.contains('\0') || offset + name.size() + (abstract ? 0 : 1) > qsizetype(sizeof address.sun_path))
    return Reach::refused;
  std::memcpy(address.sun_path + offset, name.constData(), size_t(name.size()));
  const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + name.size() + (abstract ? 0 : 1));
  const Socket socket;
  if (socket.fd() < 0) return Reach::refused;
  if (::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address), length) != 0) {
    // A listener whose queue of connections is full accepts none: it stalls as one that answers nothing does.
    if (errno == EAGAIN) return Reach::silent;
    if (errno != EINPROGRESS) return Reach::refused;
  }
  static constexpr char kOpening[] = "\0AUTH\r\n";
  qsizetype sent = 0;
  const qsizetype total = qsizetype(sizeof kOpening) - 1;
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return Reach::silent;
    pollfd wait{socket.fd(), short(sent < total ? POLLOUT : POLLIN), 0};
    const int ready = ::poll(&wait, 1, int(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return Reach::refused;
    if (ready == 0) return Reach::silent;
    if (sent < total) {
      const ssize_t n = ::send(socket.fd(), kOpening + sent, size_t(total - sent), MSG_NOSIGNAL);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      // Closed before a word was read: something took the connection and ended it.
      if (n < 0) return errno == EPIPE || errno == ECONNRESET ? Reach::answered : Reach::refused;
      sent += n;
      continue;
    }
    char reply[256];
    const ssize_t n = ::recv(socket.fd(), reply, sizeof reply, 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n < 0) return errno == ECONNRESET ? Reach::answered : Reach::refused;
    return Reach::answered;  // a line, or the end: either way it acted on the connection
  }
}

}  // namespace

Reach probe(const QString& address, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  Reach result = Reach::refused;
  // Entries are tried in order until one connects, as libdbus does; one of another transport is left to it.
  for (const QString& entry : address.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    const qsizetype colon = entry.indexOf(QLatin1Char(':'));
    if (colon <= 0) continue;
    if (entry.left(colon) != QLatin1String("unix")) return Reach::unknown;
    std::optional<QByteArray> path, abstract;
    for (const QString& pair : entry.mid(colon + 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
      const qsizetype eq = pair.indexOf(QLatin1Char('='));
      if (eq <= 0) continue;
      const QStringView key = QStringView(pair).left(eq);
      if (key == QLatin1String("path"))
        path = unescaped(QStringView(pair).mid(eq + 1));
      else if (key == QLatin1String("abstract"))
        abstract = unescaped(QStringView(pair).mid(eq + 1));
    }
    if (!path && !abstract) continue;  // a server's address (tmpdir=, dir=): nothing to connect to
    result = probeUnix(path ? *path : *abstract, !path, deadline);
    if (result != Reach::refused) return result;
  }
  return result;
}

}  // namespace BusProbe
