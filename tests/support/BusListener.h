#pragma once

#include <QByteArray>
#include <QString>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

// A listening unix socket that accepts nothing (a stopped process holding it: a bus that never answers), or
// answers the first line it reads as a bus daemon refusing the mechanism.
class BusListener {
 public:
  BusListener(const QString& path, bool answer) {
    m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = path.toLocal8Bit();
    if (native.size() >= qsizetype(sizeof address.sun_path)) return;
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    m_ok = ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(m_fd, 8) == 0;
    if (m_ok && answer)
      m_server = std::thread([fd = m_fd] {
        const int client = ::accept(fd, nullptr, nullptr);
        if (client < 0) return;
        char line[64];
        if (::recv(client, line, sizeof line, 0) > 0) ::send(client, "REJECTED EXTERNAL\r\n", 19, MSG_NOSIGNAL);
        ::close(client);
      });
  }
  ~BusListener() {
    ::shutdown(m_fd, SHUT_RDWR);
    if (m_server.joinable()) m_server.join();
    ::close(m_fd);
  }
  BusListener(const BusListener&) = delete;
  BusListener& operator=(const BusListener&) = delete;
  bool ok() const { return m_ok; }

 private:
  int m_fd = -1;
  bool m_ok = false;
  std::thread m_server;
};
