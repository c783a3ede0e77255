/*
 * Checks how kernel socket data becomes SocketInfo records, first on fixed numbers and then on
 * real sockets. The table tests cover state words, address texts, single records, the canned
 * /proc/net files and the list of listening ports. A SocketTable is keyed by socket inode, and
 * joining it with a process's descriptors gives each record its fd. The live tests open sockets
 * through one fixture, which closes them afterwards, and compare different ways of reading the
 * same kernel. The last one also counts fresh tables, so the order and number of its calls matter.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QSet>
#include <cstring>

#include "platform/SocketReader.h"
#include "support/OwnNetwork.h"
#include "support/TestSupport.h"

namespace {

// Builds an expected record. The fd stays 0 for records taken straight from a table, which have
// not yet been joined to a descriptor.
SocketInfo socket(const char* proto, const char* local, quint16 localPort, const char* remote, quint16 remotePort,
                  const char* state, bool listening, qint32 fd = 0) {
  return SocketInfo{fd,
                    QString::fromUtf8(proto),
                    QString::fromUtf8(local),
                    localPort,
                    QString::fromUtf8(remote),
                    remotePort,
                    QString::fromUtf8(state),
                    listening};
}

}  // namespace

// GoogleTest finds this printer by argument-dependent lookup, so it stands beside SocketInfo in
// the global namespace; inside the unnamed namespace it would not be found and failures would
// print raw bytes.
static void PrintTo(const SocketInfo& s, std::ostream* os) {
  *os << s.fd << ' ' << s.proto.toStdString() << ' ' << SocketInfo::endpoint(s.localAddress, s.localPort).toStdString()
      << " -> " << SocketInfo::endpoint(s.remoteAddress, s.remotePort).toStdString() << ' ' << s.state.toStdString()
      << (s.isListening ? " listening" : "");
}


TEST(SocketReader, StateWords) {
  // Two pairs of numbers share a word: 3 and 12 are both SYN_RECEIVED, 7 and 13 both CLOSED. A
  // number outside 1 to 13 keeps its value in the text, so 14 gives UNKNOWN(14).
  const std::pair<int, const char*> cases[] = {
      {1, "ESTABLISHED"}, {2, "SYN_SENT"},  {3, "SYN_RECEIVED"}, {4, "FIN_WAIT_1"}, {5, "FIN_WAIT_2"},
      {6, "TIME_WAIT"},   {7, "CLOSED"},    {8, "CLOSE_WAIT"},   {9, "LAST_ACK"},   {10, "LISTEN"},
      {11, "CLOSING"},    {12, "SYN_RECEIVED"}, {13, "CLOSED"},  {14, "UNKNOWN(14)"}, {0, "UNKNOWN(0)"},
  };
  for (const auto& [state, word] : cases) EXPECT_EQ(SocketReader::tcpStateName(state), QString::fromUtf8(word)) << state;
}

TEST(SocketReader, AddressTexts) {
  struct Case {
    const char* text;
    bool isV4;
    const char* expected;
  };
  const Case cases[] = {
      {"0.0.0.0", true, "*"},
      {"127.0.0.1", true, "127.0.0.1"},
      {"::", false, "*"},
      {"::1", false, "::1"},
      {"fe80::1", false, "fe80::1"},
      {"::ffff:127.0.0.1", false, "127.0.0.1"},
      {"::ffff:0.0.0.0", false, "*"},
  };
  for (const Case& c : cases) {
    in_addr v4{};
    in6_addr v6{};
    // Only the structure of the case's family is filled and the other stays zero, so the flag must
    // pick the right one. The cast gives both branches of the conditional a common pointer type.
    ASSERT_EQ(inet_pton(c.isV4 ? AF_INET : AF_INET6, c.text, c.isV4 ? static_cast<void*>(&v4) : &v6), 1);
    EXPECT_EQ(SocketReader::address(v4, v6, c.isV4), QString::fromUtf8(c.expected)) << c.text;
  }
}

TEST(SocketReader, RecordsFromKernelNumbers) {
  const quint32 any[4]{};
  // An IPv4 address takes only the first of the four words, in network byte order; the other three
  // stay zero.
  quint32 peer[4]{};
  inet_pton(AF_INET, "10.0.0.2", peer);
  struct Case {
    const char* proto;
    quint16 localPort, remotePort;
    bool peer;
    int state;
    SocketInfo expected;
  };
  // For UDP the state number only tells connected (1) from bound (7), and a bound socket counts as
  // listening only with a local port: 5353 does, 0 does not. TCP listens in state 10 alone,
  // whatever its port.
  const Case cases[] = {
      {"TCP", 8080, 0, false, 10, socket("TCP", "*", 8080, "*", 0, "LISTEN", true)},
      {"TCP", 8080, 5000, true, 1, socket("TCP", "*", 8080, "10.0.0.2", 5000, "ESTABLISHED", false)},
      {"UDP", 5353, 0, false, 7, socket("UDP", "*", 5353, "*", 0, "BOUND", true)},
      {"UDP", 0, 0, false, 7, socket("UDP", "*", 0, "*", 0, "BOUND", false)},
      {"UDP", 40000, 53, true, 1, socket("UDP", "*", 40000, "10.0.0.2", 53, "CONNECTED", false)},
      // The kernel reports a raw socket's protocol (ICMP 1) in the port field.
      {"RAW", 1, 0, false, 7, socket("RAW", "*", 0, "*", 0, "—", false)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SocketReader::describe(QString::fromUtf8(c.proto), false, any, c.localPort, c.peer ? peer : any,
                                     c.remotePort, c.state),
              c.expected)
        << c.proto << ' ' << c.localPort;
}

TEST(SocketReader, ProcNetTablesAndJoin) {
  const SocketTable table = SocketReader::procNetTable(KernelRoot::canned(testsupport::fixture("kernel")));
  // Time-wait entries (inode 0) belong to no descriptor.
  EXPECT_EQ(table.size(), 7);
  EXPECT_EQ(table.value(1001), socket("TCP", "127.0.0.1", 631, "*", 0, "LISTEN", true));
  EXPECT_EQ(table.value(1002), socket("TCP", "::1", 631, "*", 0, "LISTEN", true));
  EXPECT_EQ(table.value(1005), socket("TCP", "10.0.0.5", 52000, "93.184.216.34", 443, "ESTABLISHED", false));
  EXPECT_EQ(table.value(1006), socket("TCP", "127.0.0.1", 8080, "127.0.0.1", 40000, "ESTABLISHED", false));
  EXPECT_EQ(table.value(1003), socket("UDP", "*", 631, "*", 0, "BOUND", true));
  EXPECT_EQ(table.value(1007), socket("RAW", "*", 0, "*", 0, "—", false));

  // Of the five descriptors two survive the join: 3 and 7, whose inodes 1005 and 1003 are in the
  // table. Descriptor 4 is a socket, but its inode 9999 has no row, so it is left out rather than
  // reported empty.
  const QList<FdInfo> fds{{0, FdKind::vnode, 0}, {3, FdKind::socket, 1005}, {4, FdKind::socket, 9999},
                          {5, FdKind::other, 0}, {7, FdKind::socket, 1003}};
  const QList<SocketInfo> joined = SocketReader::sockets(5001, fds, table);
  ASSERT_EQ(joined.size(), 2);
  EXPECT_EQ(joined[0].fd, 3);
  EXPECT_EQ(joined[0].remotePort, 443);
  EXPECT_EQ(joined[1].fd, 7);
  EXPECT_EQ(joined[1].proto, QStringLiteral("UDP"));
}

TEST(SocketReader, ListeningPortsAreDistinctAndSorted) {
  const QList<SocketInfo> sockets{
      socket("UDP", "*", 53, "*", 0, "BOUND", true),
      socket("TCP", "*", 5000, "*", 0, "LISTEN", true),
      socket("TCP", "::1", 5000, "*", 0, "LISTEN", true),
      socket("TCP", "*", 53, "*", 0, "LISTEN", true),
      socket("TCP", "10.0.0.1", 22, "10.0.0.2", 50000, "ESTABLISHED", false),
  };
  // Order is by port, then by protocol, so TCP 53 comes before UDP 53 and both before 5000. The
  // two TCP listeners on 5000 differ only in address and give one entry; port 22 belongs to an
  // established connection and gives none.
  const QList<ListeningPort> expected{{QStringLiteral("TCP"), 53}, {QStringLiteral("UDP"), 53},
                                      {QStringLiteral("TCP"), 5000}};
  EXPECT_EQ(SocketReader::listeningPorts(sockets), expected);
}

// Real sockets of this test process, found through its own descriptor table.
class LiveSockets : public ::testing::Test {
 protected:
  // Runs after a failed ASSERT too, so no socket leaks into the next test. A test that closes a
  // descriptor itself must also take it out of fds_, or its number, perhaps reused by then, would
  // be closed again here.
  void TearDown() override {
    for (int fd : fds_) ::close(fd);
  }
  int open(int family, int type) {
    const int fd = ::socket(family, type | SOCK_CLOEXEC, 0);
    if (fd >= 0) fds_.push_back(fd);
    return fd;
  }
  // The sockets are bound to port 0, so the kernel picks a free port and this reads it back in
  // host byte order. If getsockname fails, the zeroed address gives port 0.
  static quint16 portOf(int fd) {
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return address.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port)
                                         : ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
  }
  // The inode that fstat reports for a socket is the key of its row in a SocketTable. A failed
  // fstat gives 0, which no descriptor's row uses.
  static quint64 inodeOf(int fd) {
    struct stat status{};
    return ::fstat(fd, &status) == 0 ? quint64(status.st_ino) : 0;
  }
  void keptConnectionsAgree(const KernelRoot& stillCounters);
  std::vector<int> fds_;
};

TEST_F(LiveSockets, OwnSocketsAreFoundWithStateAndListeningFlag) {
  sockaddr_in any{};
  any.sin_family = AF_INET;
  const int listener = open(AF_INET, SOCK_STREAM);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&any), sizeof(any)), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  const quint16 listenPort = portOf(listener);

  sockaddr_in6 loop6{};
  loop6.sin6_family = AF_INET6;
  loop6.sin6_addr = in6addr_loopback;
  const int listener6 = open(AF_INET6, SOCK_STREAM);
  // Without IPv6 the bind fails, even when the socket itself could not be made, and the IPv6 row
  // is then not expected.
  const bool haveV6 = ::bind(listener6, reinterpret_cast<sockaddr*>(&loop6), sizeof(loop6)) == 0;
  if (haveV6) {
    ASSERT_EQ(::listen(listener6, 4), 0);
  }

  sockaddr_in loop4{};
  loop4.sin_family = AF_INET;
  loop4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int udp = open(AF_INET, SOCK_DGRAM);
  ASSERT_EQ(::bind(udp, reinterpret_cast<sockaddr*>(&loop4), sizeof(loop4)), 0);

  const int client = open(AF_INET, SOCK_STREAM);
  sockaddr_in target = loop4;
  target.sin_port = htons(listenPort);
  // One thread can play both ends: the kernel completes the handshake from the listen backlog, so
  // connect returns before accept4 is called.
  ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&target), sizeof(target)), 0);
  const int server = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  ASSERT_GE(server, 0);
  // The accepted end did not come from open(), so it has to be added by hand to be closed in
  // TearDown.
  fds_.push_back(server);
  const quint16 clientPort = portOf(client);

  // Taken only once all the sockets exist; both readers below join this same list, so a difference
  // between them comes from their tables.
  const auto fds = LibProc::fileDescriptors(::getpid());
  ASSERT_TRUE(fds.has_value());
  const QList<SocketInfo> netlink = SocketReader::sockets(::getpid(), *fds);
  KernelRoot procNet;
  procNet.live = false;  // the /proc/net fallback over the same live kernel
  const QList<SocketInfo> fallback = SocketReader::sockets(::getpid(), *fds, SocketReader::procNetTable(procNet));

  // The one connection appears twice, once from each end, with the two ports swapped.
  QList<SocketInfo> expected{
      socket("TCP", "*", listenPort, "*", 0, "LISTEN", true, listener),
      socket("UDP", "127.0.0.1", portOf(udp), "*", 0, "BOUND", true, udp),
      socket("TCP", "127.0.0.1", clientPort, "127.0.0.1", listenPort, "ESTABLISHED", false, client),
      socket("TCP", "127.0.0.1", listenPort, "127.0.0.1", clientPort, "ESTABLISHED", false, server),
  };
  if (haveV6) expected.append(socket("TCP", "::1", portOf(listener6), "*", 0, "LISTEN", true, listener6));
  else GTEST_LOG_(INFO) << "no IPv6 loopback here";

  // Looks for each record instead of comparing whole lists, since the test process may hold other
  // sockets as well.
  for (const SocketInfo& want : expected) {
    EXPECT_TRUE(netlink.contains(want)) << ::testing::PrintToString(want);
    EXPECT_TRUE(fallback.contains(want)) << ::testing::PrintToString(want);
  }
}

// Kept connections asked for one by one agree with a whole dump. The kernel's TCP counters are
// held still (a copy of net/snmp), so every change here is one they did not show: a peer that
// hangs up, an end closed in CLOSE_WAIT. An IPv4 client of a dual-stack listener makes the
// accepted end an IPv6 socket with a mapped address. Only the sockets opened here are compared,
// by inode: on a busy machine other connections share their port numbers.
void LiveSockets::keptConnectionsAgree(const KernelRoot& stillCounters) {
  // The zero address and port take every local address on a port the kernel picks. The IPv4 client
  // can connect only while IPV6_V6ONLY is off, the usual Linux default.
  sockaddr_in6 any6{};
  any6.sin6_family = AF_INET6;
  const int listener = open(AF_INET6, SOCK_STREAM);
  if (::bind(listener, reinterpret_cast<sockaddr*>(&any6), sizeof(any6)) != 0) GTEST_SKIP() << "no IPv6 here";
  ASSERT_EQ(::listen(listener, 4), 0);
  const quint16 listenPort = portOf(listener);
  QSet<quint64> inodes{inodeOf(listener)};
  const auto connectTo = [&](int family) {
    const int client = open(family, SOCK_STREAM);
    sockaddr_storage target{};
    socklen_t length = 0;
    if (family == AF_INET) {
      auto* v4 = reinterpret_cast<sockaddr_in*>(&target);
      v4->sin_family = AF_INET;
      v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      v4->sin_port = htons(listenPort);
      length = sizeof(sockaddr_in);
    } else {
      auto* v6 = reinterpret_cast<sockaddr_in6*>(&target);
      v6->sin6_family = AF_INET6;
      v6->sin6_addr = in6addr_loopback;
      v6->sin6_port = htons(listenPort);
      length = sizeof(sockaddr_in6);
    }
    // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda returns a
    // pair.
    EXPECT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&target), length), 0);
    const int server = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    EXPECT_GE(server, 0);
    fds_.push_back(server);
    inodes.insert(inodeOf(client));
    inodes.insert(inodeOf(server));
    return std::pair{client, server};
  };
  const auto [client4, server4] = connectTo(AF_INET);
  const auto [client6, server6] = connectTo(AF_INET6);
  Q_UNUSED(client4);
  Q_UNUSED(server4);

  // Cuts a table down to the sockets opened here. An inode without a row is skipped, so a socket
  // that has gone makes the map smaller although its inode stays in the set.
  const auto ours = [&](const SocketTable& table) {
    QMap<quint64, SocketInfo> out;
    for (quint64 inode : std::as_const(inodes))
      if (const auto found = table.constFind(inode); found != table.cend()) out.insert(inode, *found);
    return out;
  };
  SocketReader::Connections kept;
  // Nothing is kept yet, so this first call has to dump; it fills kept, and the count of fresh
  // tables starts from it.
  const SocketTable first = SocketReader::table(stillCounters, nullptr, &kept);
  EXPECT_FALSE(kept.lastLookedUp());
  // Where more connections are kept than are looked up one by one, a fresh table dumps them all:
  // only a machine (or a namespace of the test's own) with few of them can show the lookups.
  qsizetype connections = 0;
  for (const SocketInfo& socket : first) connections += socket.proto == QStringLiteral("TCP") && !socket.isListening;
  if (connections > SocketReader::Connections::kLookupLimit)
    GTEST_SKIP() << connections << " TCP connections here, more than the "
                 << SocketReader::Connections::kLookupLimit << " looked up one by one, and no network namespace of "
                 << "the test's own";
  // Asks for a fresh table despite the unchanged counters, checks that it came from lookups, then
  // sets it against a plain table() that knows nothing of kept. Each call uses up one of the
  // lookups allowed between dumps.
  const auto compare = [&](const char* step) {
    const SocketTable fresh = SocketReader::table(stillCounters, nullptr, &kept, true);
    EXPECT_TRUE(kept.lastLookedUp()) << step;
    EXPECT_EQ(ours(fresh), ours(SocketReader::table())) << step;
  };
  compare("established");
  // The listener and both ends of two connections make five.
  EXPECT_EQ(ours(SocketReader::table()).size(), 5);

  ::close(server6);  // the v6 client is now in CLOSE_WAIT; an orphan has no inode, so no entry
  std::erase(fds_, server6);
  compare("the peer hung up");
  ::close(client6);  // to LAST_ACK as an orphan, then gone
  std::erase(fds_, client6);
  // The orphan leaves in its own time, so wait for it. Three remain: the listener and the two ends
  // of the IPv4 connection. These plain reads do not pass kept and so do not count towards the
  // next dump.
  EXPECT_TRUE(testsupport::pollUntil([&] { return ours(SocketReader::table()).size() == 3; }));
  compare("closed in close wait");
  EXPECT_EQ(ours(SocketReader::table()).size(), 3);

  // The lookups stand in for a whole dump a few times only: every kDumpEvery-th fresh table dumps.
  for (int i = 4; i < SocketReader::Connections::kDumpEvery; ++i) {
    SocketReader::table(stillCounters, nullptr, &kept, true);
    EXPECT_TRUE(kept.lastLookedUp());
  }
  // The three compare calls were fresh tables 1 to 3 and the loop made 4 to kDumpEvery - 1, so
  // this one is number kDumpEvery. Adding or removing a compare means changing the loop's start.
  SocketReader::table(stillCounters, nullptr, &kept, true);
  EXPECT_FALSE(kept.lastLookedUp());
}

// In a network namespace of its own the test's connections are the only ones kept, whatever the
// machine holds; where none can be made, the machine's own connections decide.
TEST_F(LiveSockets, KeptConnectionsLookedUpAgreeWithADump) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const auto snmp = KernelRoot::readFile("/proc/net/snmp");
  if (!snmp) GTEST_SKIP() << "no /proc/net/snmp here";
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("net")));
  QFile copy(dir.filePath(QStringLiteral("net/snmp")));
  ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
  copy.write(*snmp);
  copy.close();
  KernelRoot stillCounters;
  // Only the proc folder is redirected, and it holds nothing but net/snmp. The counters read there
  // never move, while the connections still come from the running kernel.
  stillCounters.proc = dir.path();

  testsupport::OwnNetwork::runOrHere([&] { keptConnectionsAgree(stillCounters); });
}
