#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cstring>
#include <optional>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/SingleInstance.h"

namespace {

const QString kService = QStringLiteral("com.velkaris.quorvane.test");

// Two starts on the session bus, each with a connection of its own as two processes would have:
// the second hands its request to the first and leaves; once the first is gone, a start runs.
TEST(SingleInstanceTest, ASecondStartOnTheBusHandsItsRequestOver) {
  if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "no session bus";
  QTemporaryDir folder;
  const QString socket = folder.filePath(QStringLiteral("instance"));
  {
    const QDBusConnection firstBus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("single-first"));
    const QDBusConnection secondBus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("single-second"));
    SingleInstance first(kService, socket, firstBus);
    QSignalSpy activated(&first, &SingleInstance::activated);
    ASSERT_EQ(first.claim(), SingleInstance::Outcome::primary);
    SingleInstance second(kService, socket, secondBus);
    EXPECT_EQ(second.claim(), SingleInstance::Outcome::handedOff) << second.problem().toStdString();
    EXPECT_EQ(activated.count(), 1);
  }
  QDBusConnection::disconnectFromBus(QStringLiteral("single-first"));
  QDBusConnection::disconnectFromBus(QStringLiteral("single-second"));
  const QDBusConnection thirdBus =
      QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("single-third"));
  SingleInstance third(kService, socket, thirdBus);
  EXPECT_EQ(third.claim(), SingleInstance::Outcome::primary);
  QDBusConnection::disconnectFromBus(QStringLiteral("single-third"));
}

// Without a bus the socket does the same; a socket left by a copy that died is taken over, and
// something else at its path is never removed.
TEST(SingleInstanceTest, WithoutABusASocketDoesTheSame) {
  const QDBusConnection none(QStringLiteral("no-bus"));
  ASSERT_FALSE(none.isConnected());
  // A socket address holds 108 bytes, and TMPDIR may be longer.
  QTemporaryDir folder(QStringLiteral("/tmp/qv-single-XXXXXX"));
  const QString socket = folder.filePath(QStringLiteral("run/instance"));
  {
    SingleInstance first(kService, socket, none);
    QSignalSpy activated(&first, &SingleInstance::activated);
    ASSERT_EQ(first.claim(), SingleInstance::Outcome::primary) << first.problem().toStdString();
    // The running copy answers from its event loop; the second start waits on another thread.
    std::optional<SingleInstance::Outcome> outcome;
    std::thread second([&] { outcome = SingleInstance(kService, socket, none).claim(); });
    EXPECT_TRUE(activated.wait(20000));
    second.join();
    EXPECT_EQ(outcome, SingleInstance::Outcome::handedOff);
  }

  // A socket whose listener is gone.
  {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(socket);
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
  }
  {
    SingleInstance again(kService, socket, none);
    EXPECT_EQ(again.claim(), SingleInstance::Outcome::primary);
  }

  // A plain file at the path stays.
  {
    QFile file(socket);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("mine");
  }
  SingleInstance overFile(kService, socket, none);
  overFile.claim();
  QFile kept(socket);
  EXPECT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("mine"));
}

}  // namespace
