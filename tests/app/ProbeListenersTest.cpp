#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Runs quorvane-probe as nobody, who cannot read root's descriptors.
QString probeAsNobody(const QStringList& args) {
  QProcess probe;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("HOME"), QStringLiteral("/nonexistent"));
  probe.setProcessEnvironment(env);
  probe.setWorkingDirectory(QStringLiteral("/"));
  probe.start(QStringLiteral("/usr/bin/setpriv"),
              QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                          QStringLiteral(QUORVANE_BINARY_DIR "/quorvane-probe")} +
                  args);
  if (!probe.waitForFinished(120000)) {
    probe.kill();
    probe.waitForFinished();
    return {};
  }
  EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
  return QString::fromUtf8(probe.readAllStandardOutput());
}

}  // namespace

// A listener on every interface held by root, seen by an account that cannot read root's
// descriptors: the Ports rows list it with its owner hidden, the exposure count of the same rows
// counts it, and the Ask snapshot names it.
TEST(ProbeListenersTest, AnotherAccountsListenerIsListedCountedAndNamed) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root, to hold a listener that another account cannot attribute";
  if (!QFileInfo(QStringLiteral("/usr/bin/setpriv")).isExecutable()) GTEST_SKIP() << "setpriv is not installed";

  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  // A low port, so the snapshot's list, which is by port and has a limit, reaches it.
  bool bound = false;
  for (int candidate = 999; candidate >= 900 && !bound; --candidate) {
    address.sin_port = htons(quint16(candidate));
    bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ASSERT_TRUE(bound) << "no free port from 900 to 999";
  ASSERT_EQ(::listen(fd, 1), 0);
  socklen_t length = sizeof address;
  ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const int port = ntohs(address.sin_port);

  const QJsonObject ports = QJsonDocument::fromJson(probeAsNobody({QStringLiteral("ports"), QStringLiteral("--json")}).toUtf8()).object();
  QJsonObject ours;
  int exposed = 0;
  for (const QJsonValue& value : ports.value(QStringLiteral("rows")).toArray()) {
    const QJsonObject row = value.toObject();
    const QString bound = row.value(QStringLiteral("address")).toString();
    const bool loopback = bound.startsWith(QLatin1String("127.")) || bound == QLatin1String("::1");
    if (row.value(QStringLiteral("listening")).toBool() && !loopback) ++exposed;
    if (row.value(QStringLiteral("port")).toInt() == port && row.value(QStringLiteral("proto")).toString() == QLatin1String("TCP"))
      ours = row;
  }
  ASSERT_FALSE(ours.isEmpty()) << "port " << port << " is not listed";
  EXPECT_EQ(ours.value(QStringLiteral("address")).toString(), QStringLiteral("*"));
  EXPECT_EQ(ours.value(QStringLiteral("process")).toString(), QStringLiteral("needs root"));
  EXPECT_EQ(ours.value(QStringLiteral("user")).toString(), QStringLiteral("root"));
  EXPECT_EQ(ours.value(QStringLiteral("pid")).toInt(), 0);
  // The tile's count is of the same rows, ours among them.
  EXPECT_EQ(ports.value(QStringLiteral("exposed")).toInt(), exposed);
  EXPECT_GE(exposed, 1);

  const QString snapshot = probeAsNobody({QStringLiteral("ask-snapshot"), QStringLiteral("--sections"), QStringLiteral("ports")});
  bool named = false;
  for (const QString& line : snapshot.split(QLatin1Char('\n')))
    if (line.startsWith(QString::number(port) + QStringLiteral(" | TCP | * | LISTEN | ")) &&
        line.endsWith(QStringLiteral("needs root (root)")))
      named = true;
  EXPECT_TRUE(named) << snapshot.toStdString();
  ::close(fd);
}

// Connections of root's processes, seen by an account that cannot read root's descriptors: each
// is a row with its owner hidden and its peer, and the accepted one is counted on the hidden
// listener's port as the Ports view counts connections (same pid, same local port).
TEST(ProbeListenersTest, AnotherAccountsConnectionsAreListedWithTheirPeers) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root, to hold connections that another account cannot attribute";
  if (!QFileInfo(QStringLiteral("/usr/bin/setpriv")).isExecutable()) GTEST_SKIP() << "setpriv is not installed";

  const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(server, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(server, 1), 0);
  socklen_t length = sizeof address;
  ASSERT_EQ(::getsockname(server, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const int port = ntohs(address.sin_port);
  const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(client, 0);
  ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const int accepted = ::accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
  ASSERT_GE(accepted, 0);
  sockaddr_in own{};
  length = sizeof own;
  ASSERT_EQ(::getsockname(client, reinterpret_cast<sockaddr*>(&own), &length), 0);
  const int clientPort = ntohs(own.sin_port);

  const QJsonObject ports = QJsonDocument::fromJson(probeAsNobody({QStringLiteral("ports"), QStringLiteral("--json")}).toUtf8()).object();
  QJsonObject outgoing, incoming;
  bool listenerListed = false;
  int counted = 0;  // what the Ports view counts on the listener's row
  for (const QJsonValue& value : ports.value(QStringLiteral("rows")).toArray()) {
    const QJsonObject row = value.toObject();
    if (row.value(QStringLiteral("proto")).toString() != QLatin1String("TCP")) continue;
    const int local = row.value(QStringLiteral("port")).toInt();
    const bool listening = row.value(QStringLiteral("listening")).toBool();
    const bool hidden = row.value(QStringLiteral("pid")).toInt() == 0;
    if (local == port && listening && hidden) listenerListed = true;
    if (local == port && !listening && hidden) ++counted;
    // By both ends: on a busy machine other connections leave from the same port numbers.
    const QString remote = row.value(QStringLiteral("remote")).toString();
    if (local == clientPort && !listening && remote == QStringLiteral("127.0.0.1:%1").arg(port)) outgoing = row;
    if (local == port && !listening && remote == QStringLiteral("127.0.0.1:%1").arg(clientPort)) incoming = row;
  }
  EXPECT_TRUE(listenerListed) << "port " << port << " is not listed";
  ASSERT_FALSE(outgoing.isEmpty()) << "the connection from port " << clientPort << " is not listed";
  ASSERT_FALSE(incoming.isEmpty()) << "the connection accepted on port " << port << " is not listed";
  for (const QJsonObject& row : {outgoing, incoming}) {
    EXPECT_EQ(row.value(QStringLiteral("process")).toString(), QStringLiteral("needs root"));
    EXPECT_EQ(row.value(QStringLiteral("user")).toString(), QStringLiteral("root"));
    EXPECT_EQ(row.value(QStringLiteral("pid")).toInt(), 0);
    EXPECT_EQ(row.value(QStringLiteral("state")).toString(), QStringLiteral("ESTABLISHED"));
  }
  EXPECT_EQ(outgoing.value(QStringLiteral("remote")).toString(), QStringLiteral("127.0.0.1:%1").arg(port));
  EXPECT_EQ(incoming.value(QStringLiteral("remote")).toString(), QStringLiteral("127.0.0.1:%1").arg(clientPort));
  EXPECT_EQ(counted, 1);
  ::close(accepted);
  ::close(client);
  ::close(server);
}
