/*
 * Builds a table of Internet sockets keyed by inode and draws from it a process's sockets and its
 * listening ports. For a live root, TCP, UDP and raw sockets are asked of the kernel over netlink,
 * and whatever it does not give is read from the text tables under /proc/net; for any other root
 * only the text is read. A caller's Connections carries TCP connections from one call to the next:
 * while the kernel's TCP counters stand still, they are reused or looked up again instead of
 * dumped, and listeners alone are dumped anew.
 */
#include "platform/SocketReader.h"

#include <arpa/inet.h>
#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "platform/linux/SockDiag.h"

namespace {

const QString kTCP = QStringLiteral("TCP");
const QString kUDP = QStringLiteral("UDP");
const QString kRAW = QStringLiteral("RAW");

struct Source {
  int family;
  int protocol;
  // Refers to one of the constants above, which live as long as the program; a temporary string
  // here would dangle.
  const QString& proto;
  const char* procFile;
};

const std::array<Source, 6>& sources() {
  static const std::array<Source, 6> all{{{AF_INET, IPPROTO_TCP, kTCP, "net/tcp"},
                                          {AF_INET6, IPPROTO_TCP, kTCP, "net/tcp6"},
                                          {AF_INET, IPPROTO_UDP, kUDP, "net/udp"},
                                          {AF_INET6, IPPROTO_UDP, kUDP, "net/udp6"},
                                          {AF_INET, IPPROTO_RAW, kRAW, "net/raw"},
                                          {AF_INET6, IPPROTO_RAW, kRAW, "net/raw6"}}};
  return all;
}

using SockDiag::Idents;
using SockDiag::kAllStates;
using SockDiag::kListenOnly;
using SockDiag::kTcpListen;

// The kernel's TCP counters that move whenever a connection opens, fails, resets or leaves the
// established state; absent when unreadable.
std::optional<std::array<quint64, 5>> tcpCounters(const KernelRoot& root) {
  const auto text = root.readProc("net/snmp");
  if (!text) return std::nullopt;
  // Two "Tcp:" lines: the counters' names, then their values. The file holds every protocol's
  // counters; only those two lines are split.
  QList<QByteArray> names, values;
  const QByteArrayView all(*text);
  for (qsizetype start = 0; start < all.size();) {
    qsizetype end = all.indexOf('\n', start);
    if (end < 0) end = all.size();
    const QByteArrayView line = all.sliced(start, end - start);
    start = end + 1;
    // The first "Tcp:" line fills the names and the next the values. Both keep "Tcp:" itself at
    // index 0, so a name's position is also its value's.
    if (line.startsWith("Tcp: ")) (names.isEmpty() ? names : values) = line.toByteArray().split(' ');
  }
  static constexpr std::array<const char*, 5> wanted{"ActiveOpens", "PassiveOpens", "AttemptFails", "EstabResets",
                                                     "CurrEstab"};
  std::array<quint64, 5> counters{};
  for (size_t i = 0; i < wanted.size(); ++i) {
    const qsizetype at = names.indexOf(QByteArray(wanted[i]));
    // One missing counter voids the whole reading: the caller then cannot call the table steady
    // and dumps it in full.
    if (at < 0 || at >= values.size()) return std::nullopt;
    const QByteArray& value = values[at];
    if (std::from_chars(value.data(), value.data() + value.size(), counters[i]).ec != std::errc())
      return std::nullopt;
  }
  return counters;
}

// Succeeds only when the whole text is hex digits that fit T: "0A" gives 10, while an empty text,
// a trailing character or an overflow fails.
template <typename T>
bool parseHex(QByteArrayView text, T& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  return ec == std::errc() && end == text.data() + text.size() && !text.isEmpty();
}

// "0100007F:0277": the address as the kernel's 32-bit words in host order, the port in hex.
bool parseEndpoint(QByteArrayView text, bool v6, quint32 address[4], quint16& port) {
  const qsizetype colon = text.indexOf(':');
  const int words = v6 ? 4 : 1;
  // Each address word is eight digits, so the colon must stand at 8 for IPv4 and at 32 for IPv6.
  // "0100007F:0277" gives the word 0x0100007F and port 631. On failure the outputs may be partly
  // written.
  if (colon != words * 8) return false;
  for (int i = 0; i < words; ++i)
    if (!parseHex(text.sliced(i * 8, 8), address[i])) return false;
  return parseHex(text.sliced(colon + 1), port);
}

}  // namespace

namespace SocketReader {

SocketTable table(const KernelRoot& root, SocketOwners* owners, Connections* kept, bool fresh) {
  if (!root.live) return procNetTable(root, owners);
  SocketTable result;
  const int sock = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  quint32 seq = 0;
  bool tcpRead = false;
  if (sock >= 0 && kept) {
    // Read before the dump, so a change during it is seen by the next table.
    const auto counters = tcpCounters(root);
    // Unreadable counters never count as steady, and neither does a Connections that holds none
    // yet.
    const bool steady = counters && kept->m_counters == counters;
    kept->m_lookedUp = false;
    // The counters tell nothing of listeners, so these are dumped even when the connections can be
    // reused. If that dump fails, the full one below is tried.
    if (steady && !fresh && SockDiag::dumpTcp(sock, kListenOnly, seq, result, owners)) {
      result.insert(kept->m_sockets);
      if (owners) owners->insert(kept->m_owners);
      tcpRead = true;
    } else if (steady && fresh && kept->m_freshLookups + 1 < Connections::kDumpEvery &&
               kept->m_idents.size() <= Connections::kLookupLimit) {
      // Gathered apart from the result, because the lookup may still fail after the listeners were
      // read, and the full dump must then start from an untouched result.
      SocketTable found;
      SocketOwners foundOwners;
      Idents foundIdents;
      if (SockDiag::dumpTcp(sock, kListenOnly, seq, found, &foundOwners) &&
          SockDiag::lookUp(sock, seq, kept->m_idents, kept->m_sockets, kept->m_owners, foundIdents)) {
        // The lookup reads the kept idents while it collects the new ones, so they are replaced
        // only once it has succeeded.
        kept->m_idents = foundIdents;
        // Limits how long lookups may stand in for a dump: were kDumpEvery 4, three fresh calls
        // would look up and the fourth would dump.
        ++kept->m_freshLookups;
        kept->m_lookedUp = true;
        found.insert(kept->m_sockets);
        foundOwners.insert(kept->m_owners);
        result.insert(found);
        if (owners) owners->insert(foundOwners);
        tcpRead = true;
      }
    }
    // Reached when the counters moved or were unreadable, when the lookups are used up or too
    // many, or when a shorter way failed.
    if (!tcpRead) {
      SocketTable tcp;
      SocketOwners tcpOwners;
      Idents tcpIdents;
      if (SockDiag::dumpTcp(sock, kAllStates, seq, tcp, &tcpOwners, &tcpIdents)) {
        // The old connections are dropped only after the dump succeeded.
        kept->m_sockets.clear();
        kept->m_owners.clear();
        kept->m_idents.clear();
        for (auto it = tcp.cbegin(); it != tcp.cend(); ++it) {
          // Listeners are read anew by every shorter way, so a kept one would linger after it
          // closed.
          if (it->isListening) continue;
          kept->m_sockets.insert(it.key(), *it);
          kept->m_owners.insert(it.key(), tcpOwners.value(it.key()));
          if (const auto ident = tcpIdents.constFind(it.key()); ident != tcpIdents.cend())
            kept->m_idents.insert(it.key(), *ident);
        }
        // These are the counters read before the dump; storing later ones would hide a change made
        // while it ran.
        kept->m_counters = counters;
        kept->m_freshLookups = 0;
        result.insert(tcp);
        if (owners) owners->insert(tcpOwners);
        tcpRead = true;
      } else {
        // With no counters kept, the next call cannot be steady and must try a full dump. TCP
        // comes from the text tables this time.
        kept->m_counters.reset();
      }
    }
  } else if (sock >= 0) {
    tcpRead = SockDiag::dumpTcp(sock, kAllStates, seq, result, owners);
  }
  for (const Source& source : sources()) {
    if (source.protocol == IPPROTO_TCP && tcpRead) continue;
    // The fallback is decided per family and protocol: a refused dump leaves the tables as they
    // were, and only that source's text is read instead.
    if (source.protocol != IPPROTO_TCP && sock >= 0 &&
        SockDiag::dumpFamily(sock, source.family, source.protocol, source.proto, kAllStates, ++seq, result, owners))
      continue;
    if (const auto text = root.readProc(source.procFile))
      parseProcNet(*text, source.proto, source.family == AF_INET6, result, owners);
  }
  if (sock >= 0) ::close(sock);
  return result;
}

// Sources whose file cannot be read are skipped, so the table may be partial or empty.
SocketTable procNetTable(const KernelRoot& root, SocketOwners* owners) {
  SocketTable result;
  for (const Source& source : sources())
    if (const auto text = root.readProc(source.procFile))
      parseProcNet(*text, source.proto, source.family == AF_INET6, result, owners);
  return result;
}

void parseProcNet(QByteArrayView text, const QString& proto, bool v6, SocketTable& into, SocketOwners* owners) {
  // Lines after the header: "sl local remote st tx:rx tr:when retrnsmt uid timeout inode ...".
  qsizetype lineStart = text.indexOf('\n');
  // lineStart is the newline before the line to read, which is how the header is passed over. A
  // last line without a newline is still read; an empty one fails the field count.
  while (lineStart >= 0 && lineStart < text.size()) {
    qsizetype lineEnd = text.indexOf('\n', lineStart + 1);
    if (lineEnd < 0) lineEnd = text.size();
    const QByteArrayView line = text.sliced(lineStart + 1, lineEnd - lineStart - 1);
    lineStart = lineEnd;

    std::array<QByteArrayView, 10> fields;
    qsizetype count = 0;
    // Runs of spaces separate the fields, and splitting stops at the tenth, the inode; the rest of
    // the line is not needed.
    for (qsizetype i = 0; i < line.size() && count < qsizetype(fields.size());) {
      while (i < line.size() && line[i] == ' ') ++i;
      qsizetype j = i;
      while (j < line.size() && line[j] != ' ') ++j;
      if (j > i) fields[count++] = line.sliced(i, j - i);
      i = j;
    }
    if (count < qsizetype(fields.size())) continue;
    quint32 local[4]{}, remote[4]{};
    quint16 localPort = 0, remotePort = 0;
    int state = 0;
    quint64 inode = 0;
    if (!parseEndpoint(fields[1], v6, local, localPort) || !parseEndpoint(fields[2], v6, remote, remotePort) ||
        !parseHex(fields[3], state))
      continue;
    const auto [end, ec] = std::from_chars(fields[9].data(), fields[9].data() + fields[9].size(), inode);
    // The inode is the table's key. The kernel prints 0 for sockets that no longer have one, such
    // as those in TIME_WAIT, and these would all overwrite one another.
    if (ec != std::errc() || end != fields[9].data() + fields[9].size() || inode == 0) continue;
    into.insert(inode, describe(proto, v6, local, localPort, remote, remotePort, state));
    quint32 uid = 0;
    // An unreadable uid leaves the socket in the table without an owner.
    if (owners && std::from_chars(fields[7].data(), fields[7].data() + fields[7].size(), uid).ec == std::errc())
      owners->insert(inode, uid);
  }
}

// Reads a whole new table on each call; for several processes, take one table and pass it to the
// overload below.
QList<SocketInfo> sockets(qint32 pid, const QList<FdInfo>& fds) {
  return sockets(pid, fds, table());
}

QList<SocketInfo> sockets(qint32, const QList<FdInfo>& fds, const SocketTable& table) {
  QList<SocketInfo> result;
  for (const FdInfo& fd : fds) {
    if (fd.kind != FdKind::socket) continue;
    const auto found = table.constFind(fd.inode);
    if (found == table.constEnd()) continue;  // not an Internet socket, or one of another network namespace
    SocketInfo info = *found;
    // The table knows no descriptors, so the number is set on a copy. Two descriptors of one
    // socket give two entries.
    info.fd = fd.fd;
    result.append(info);
  }
  return result;
}

// The address is not part of a port's identity: TCP 80 listening on both IPv4 and IPv6 is listed
// once.
QList<ListeningPort> listeningPorts(const QList<SocketInfo>& sockets) {
  QList<ListeningPort> ports;
  for (const SocketInfo& socket : sockets) {
    if (!socket.isListening) continue;
    const ListeningPort port{socket.proto, socket.localPort};
    if (!ports.contains(port)) ports.append(port);
  }
  std::sort(ports.begin(), ports.end());
  return ports;
}

QString tcpStateName(int state) {
  switch (state) {
    case 1: return QStringLiteral("ESTABLISHED");
    case 2: return QStringLiteral("SYN_SENT");
    case 3:   // SYN_RECV
    case 12:  // NEW_SYN_RECV, a connection request not yet accepted
      return QStringLiteral("SYN_RECEIVED");
    case 4: return QStringLiteral("FIN_WAIT_1");
    case 5: return QStringLiteral("FIN_WAIT_2");
    case 6: return QStringLiteral("TIME_WAIT");
    case 7:   // CLOSE
    case 13:  // BOUND_INACTIVE: bound, neither listening nor connecting
      return QStringLiteral("CLOSED");
    case 8: return QStringLiteral("CLOSE_WAIT");
    case 9: return QStringLiteral("LAST_ACK");
    case kTcpListen: return QStringLiteral("LISTEN");
    case 11: return QStringLiteral("CLOSING");
    default: return QStringLiteral("UNKNOWN(%1)").arg(state);
  }
}

QString address(const in_addr& v4, const in6_addr& v6, bool isV4) {
  in_addr plain = v4;
  if (!isV4 && IN6_IS_ADDR_V4MAPPED(&v6)) {
    std::memcpy(&plain.s_addr, v6.s6_addr + 12, 4);
    isV4 = true;
  }
  if (isV4) {
    if (plain.s_addr == 0) return QStringLiteral("*");
    std::array<char, INET_ADDRSTRLEN> text{};
    if (!::inet_ntop(AF_INET, &plain, text.data(), text.size())) return QStringLiteral("?");
    return QString::fromLatin1(text.data());
  }
  if (IN6_IS_ADDR_UNSPECIFIED(&v6)) return QStringLiteral("*");
  std::array<char, INET6_ADDRSTRLEN> text{};
  if (!::inet_ntop(AF_INET6, &v6, text.data(), text.size())) return QStringLiteral("?");
  return QString::fromLatin1(text.data());
}

SocketInfo describe(const QString& proto, bool v6, const quint32 local[4], quint16 localPort,
                    const quint32 remote[4], quint16 remotePort, int tcpState) {
  // The words already lie in memory in network byte order, so they are copied as they are;
  // swapping them would reverse the address.
  auto text = [v6](const quint32 words[4]) {
    in_addr v4{};
    in6_addr v6addr{};
    if (v6)
      std::memcpy(&v6addr, words, sizeof(v6addr));
    else
      v4.s_addr = words[0];
    return address(v4, v6addr, !v6);
  };
  SocketInfo info;
  info.proto = proto;
  info.localAddress = text(local);
  info.remoteAddress = text(remote);
  if (proto == kRAW) {
    // The kernel puts a raw socket's protocol number where the port goes; a raw socket has no port.
    info.state = QStringLiteral("—");
    return info;
  }
  info.localPort = localPort;
  info.remotePort = remotePort;
  if (proto == kTCP) {
    info.state = tcpStateName(tcpState);
    info.isListening = tcpState == kTcpListen;
  } else {
    info.state = remotePort != 0 ? QStringLiteral("CONNECTED") : QStringLiteral("BOUND");
    // UDP has no listening state: a socket with a local port and no peer counts as listening.
    // Local port 5353 with remote port 0 is BOUND and listening; with remote port 443 it is
    // CONNECTED and not.
    info.isListening = remotePort == 0 && localPort != 0;
  }
  return info;
}

}  // namespace SocketReader
