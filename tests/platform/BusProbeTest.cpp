// A D-Bus address is tried by our own hand before Qt is given it: a listener that takes connections and never
// answers is told apart, within the time, from one that answers and from none at all.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "platform/BusProbe.h"

namespace {

// A listening unix socket that accepts nothing (a stopped process holding it), or answers the first line it reads.
class Listener {
 public:
  Listener(const QString& path, bool answer) {
    m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = path.toLocal8Bit();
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
  ~Listener() {
    ::shutdown(m_fd, SHUT_RDWR);
    if (m_server.joinable()) m_server.join();
    ::close(m_fd);
  }
  bool ok() const { return m_ok; }

 private:
  int m_fd = -1;
  bool m_ok = false;
  std::thread m_server;
};

TEST(BusProbe, ASilentListenerIsToldFromAnAnsweringOneAndFromNone) {
  // A socket's address holds 108 bytes, less than a long TMPDIR may take.
  QTemporaryDir dir(QStringLiteral("/tmp/qv-bus-XXXXXX"));
  ASSERT_TRUE(dir.isValid());
  const QString silentPath = dir.path() + QStringLiteral("/silent");
  const QString answeringPath = dir.path() + QStringLiteral("/answering space");
  const Listener silent(silentPath, false);
  const Listener answering(answeringPath, true);
  ASSERT_TRUE(silent.ok());
  ASSERT_TRUE(answering.ok());
  EXPECT_EQ(BusProbe::probe(QStringLiteral("unix:path=") + silentPath, 300), BusProbe::Reach::silent);
  // Values are escaped as D-Bus addresses escape them; extra keys (guid=) are ignored.
  EXPECT_EQ(BusProbe::probe(QStringLiteral("unix:path=") + QString(answeringPath).replace(QLatin1Char(' '), QStringLiteral("%20")) +
                                QStringLiteral(",guid=0123"),
                            5000),
            BusProbe::Reach::answered);
  EXPECT_EQ(BusProbe::probe(QStringLiteral("unix:path=") + dir.path() + QStringLiteral("/none"), 300),
            BusProbe::Reach::refused);
  // The next entry is tried when one is refused, as libdbus does.
  EXPECT_EQ(BusProbe::probe(QStringLiteral("unix:path=") + dir.path() + QStringLiteral("/none;unix:path=") + silentPath, 300),
            BusProbe::Reach::silent);
  EXPECT_EQ(BusProbe::probe(QStringLiteral("tcp:host=localhost,port=1"), 300), BusProbe::Reach::unknown);
  EXPECT_EQ(BusProbe::probe(QStringLiteral("unix:path=%zz"), 300), BusProbe::Reach::refused);
  EXPECT_EQ(BusProbe::probe(QStringLiteral("unix:path=/") + QString(200, QLatin1Char('x')), 300), BusProbe::Reach::refused);
  EXPECT_EQ(BusProbe::probe(QString(), 300), BusProbe::Reach::refused);
}

}  // namespace
