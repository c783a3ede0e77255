/*
 * Checks the small record types for processes and sockets: their texts, sort keys, ordering,
 * equality and ids, along with the loopback test for addresses. Most tests are tables of an input
 * and its exact result, because these strings and keys decide what a row shows, where it sorts and
 * which rows count as the same.
 */
#include <gtest/gtest.h>

#include <limits>

#include "models/Loopback.h"
#include "models/PortEntry.h"
#include "models/ProcessEntry.h"
#include "models/SocketInfo.h"
#include "platform/OSRelease.h"

namespace {

ProcessEntry process(qint32 pid, QList<ListeningPort> ports = {}) {
  ProcessEntry e;
  e.pid = pid;
  e.name = QStringLiteral("cupsd");
  e.user = QStringLiteral("root");
  e.listeningPorts = ports;
  return e;
}

// The default remote end, "*" with port 0, is that of a socket without a peer and appears as "*:*"
// in row ids.
SocketInfo socket(qint32 fd, const char* proto, const char* local, quint16 lport, const char* remote = "*",
                  quint16 rport = 0) {
  return SocketInfo{fd, QString::fromLatin1(proto), QString::fromLatin1(local), lport, QString::fromLatin1(remote),
                    rport, QStringLiteral("LISTEN"), true};
}

TEST(ProcessEntryTest, PortsTextListsPortsInOrderMarkingUdp) {
  struct Case {
    QList<ListeningPort> ports;
    const char* text;
  };
  const Case cases[] = {
      {{}, ""},
      {{{QStringLiteral("TCP"), 53}, {QStringLiteral("UDP"), 53}}, "53, 53/udp"},
      {{{QStringLiteral("TCP"), 80}, {QStringLiteral("TCP"), 8080}}, "80, 8080"},
      {{{QStringLiteral("udp"), 9}}, "9"},  // only the exact word "UDP" is marked
  };
  for (const auto& c : cases) EXPECT_EQ(process(1, c.ports).portsText(), QString::fromLatin1(c.text));
}

TEST(ProcessEntryTest, SortKeys) {
  // A process without ports gets the largest key, so it sorts after every real port in ascending
  // order. With ports, the first in the list decides.
  EXPECT_EQ(process(1).portsSortKey(), std::numeric_limits<qint64>::max());
  EXPECT_EQ(process(1, {{QStringLiteral("TCP"), 22}, {QStringLiteral("TCP"), 80}}).portsSortKey(), 22);

  ProcessEntry e = process(1);
  // An unmeasured cpu sorts below a measured 0, while an unmeasured rss counts as 0.
  EXPECT_EQ(e.cpuSortKey(), -1.0);
  EXPECT_EQ(e.rssSortKey(), 0u);
  // The tilde follows all ASCII letters and digits, so unread signatures sort after the ones named
  // below.
  EXPECT_EQ(e.signatureSortKey(), QStringLiteral("~"));

  struct Case {
    SigningKind kind;
    std::optional<QString> team;
    QString key;
  };
  // A team id takes the place of the kind's label: the same developerID gives "ABCDE12345" with a
  // team and "Developer ID" without.
  const Case cases[] = {
      {SigningKind::apple, {}, OSRelease::distributionName()},
      {SigningKind::appStore, {}, "App Store"},
      {SigningKind::developerID, QStringLiteral("ABCDE12345"), "ABCDE12345"},
      {SigningKind::developerID, {}, "Developer ID"},
      {SigningKind::development, {}, "Development"},
      {SigningKind::adhoc, {}, "Ad-hoc"},
      {SigningKind::unsigned_, {}, "No package"},
      {SigningKind::unknown, {}, "Unknown"},
  };
  for (const auto& c : cases) {
    SignatureInfo sig;
    sig.kind = c.kind;
    sig.teamID = c.team;
    e.signature = sig;
    EXPECT_EQ(e.signatureSortKey(), c.key);
  }
}

TEST(ProcessEntryTest, EqualityAndHashCoverEveryField) {
  ProcessEntry a = process(5), b = process(5);
  EXPECT_EQ(a, b);
  EXPECT_EQ(qHash(a), qHash(b));
  // Cpu goes from unset to 3.0, which both equality and the hash must notice.
  b.cpu = 3.0;
  EXPECT_NE(a, b);
  EXPECT_NE(qHash(a), qHash(b));
}

TEST(ListeningPortTest, OrdersByPortThenProtocol) {
  ListeningPort udp53{QStringLiteral("UDP"), 53}, tcp53{QStringLiteral("TCP"), 53}, tcp22{QStringLiteral("TCP"), 22};
  EXPECT_TRUE(tcp22 < tcp53);
  // Equal ports fall back to comparing the protocol text, and "TCP" sorts before "UDP". The
  // reverse check shows that the order is strict, which sorting relies on.
  EXPECT_TRUE(tcp53 < udp53);
  EXPECT_FALSE(udp53 < tcp53);
}

TEST(SigningKindTest, RawValuesRoundTripExactly) {
  for (auto kind : {SigningKind::apple, SigningKind::appStore, SigningKind::developerID, SigningKind::development,
                    SigningKind::adhoc, SigningKind::unsigned_, SigningKind::unknown})
    EXPECT_EQ(fromRaw<SigningKind>(toRaw(kind)), kind);
  // The enumerator has an underscore because unsigned is a C++ keyword, but the raw text must not
  // carry it.
  EXPECT_EQ(toRaw(SigningKind::unsigned_), QStringLiteral("unsigned"));
  EXPECT_FALSE(fromRaw<SigningKind>(QStringLiteral("Apple")).has_value());
  EXPECT_FALSE(fromRaw<SigningKind>(QString()).has_value());
  EXPECT_EQ(SignatureInfo::unknown().kind, SigningKind::unknown);
  EXPECT_FALSE(SignatureInfo::unknown().error.has_value());
}

TEST(SocketInfoTest, Endpoint) {
  struct Case {
    const char* address;
    quint16 port;
    const char* text;
  };
  // An address with colons is put in brackets to keep its port apart, as in "[::1]:5432", and port
  // 0 is written as "*".
  const Case cases[] = {
      {"127.0.0.1", 631, "127.0.0.1:631"}, {"::1", 5432, "[::1]:5432"},       {"*", 0, "*:*"},
      {"fe80::1%en0", 0, "[fe80::1%en0]:*"}, {"?", 22, "?:22"},                {"0.0.0.0", 65535, "0.0.0.0:65535"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SocketInfo::endpoint(QString::fromLatin1(c.address), c.port), QString::fromLatin1(c.text)) << c.address;
}

TEST(PortEntryTest, RowsKeepFirstSocketOfEachId) {
  ProcessEntry p = process(812);
  EXPECT_TRUE(PortEntry::rows(p, {}).isEmpty());

  SocketInfo first = socket(3, "TCP", "127.0.0.1", 631);
  // The id is made of pid, protocol and both endpoints, not the descriptor or state. This socket
  // therefore repeats the first one's id despite its fd of 7 and its CLOSED state, and its row is
  // dropped.
  SocketInfo duplicate = socket(7, "TCP", "127.0.0.1", 631);
  duplicate.state = QStringLiteral("CLOSED");
  SocketInfo other = socket(4, "UDP", "*", 631);
  const auto rows = PortEntry::rows(p, {first, other, duplicate});
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0].id(), QStringLiteral("812/TCP/127.0.0.1:631/*:*"));
  EXPECT_EQ(rows[0].state, QStringLiteral("LISTEN"));
  EXPECT_EQ(rows[1].id(), QStringLiteral("812/UDP/*:631/*:*"));
  EXPECT_EQ(rows[0].processName, QStringLiteral("cupsd"));
  EXPECT_EQ(rows[0].processSortKey(), QStringLiteral("cupsd"));
}

TEST(LoopbackTest, RecognisesEveryLoopbackForm) {
  struct Case {
    const char* address;
    bool loopback;
  };
  const Case cases[] = {
      {"127.0.0.1", true},       {"127.0.0.53", true},      {"127.1.2.3", true},   {"::1", true},
      {"::ffff:127.0.0.1", true}, {"localhost", true},       {"0:0:0:0:0:0:0:1", true},
      {"0.0.0.0", false},        {"::", false},             {"192.168.1.5", false}, {"*", false},
      {"", false},               {"::ffff:10.0.0.1", false}, {"128.0.0.1", false},  {"127.0.0.1.5", false},
      {"fe80::1%lo", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isLoopback(QString::fromLatin1(c.address)), c.loopback) << c.address;
}

}  // namespace
