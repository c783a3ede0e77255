#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <array>
#include <optional>

#include <netinet/in.h>

#include "models/ProcessEntry.h"
#include "models/SocketInfo.h"
#include "platform/KernelRoot.h"
#include "platform/LibProc.h"

// The machine's Internet sockets by inode (fd left 0), to be joined with the
// "socket:[inode]" descriptors of each process.
using SocketTable = QHash<quint64, SocketInfo>;
// The user id that owns each socket of a table, by inode.
using SocketOwners = QHash<quint64, quint32>;

namespace SocketReader {

class Connections;

// Live: NETLINK_SOCK_DIAG dumps for TCP, UDP and RAW over IPv4 and IPv6; a dump the kernel
// refuses is read from the matching /proc/net file instead. Canned: <proc>/net/* only.
// With `kept`, TCP connections come from it unless they may have changed or `fresh` is set.
SocketTable table(const KernelRoot& root = {}, SocketOwners* owners = nullptr, Connections* kept = nullptr,
                  bool fresh = false);

// The TCP connections of the last whole dump, kept for tables that follow while the kernel's TCP
// counters say no connection opened, failed, reset or left the established state since. What
// the counters cannot see (a descriptor closed in CLOSE_WAIT, say) waits for a fresh table, which
// asks the kernel for each kept connection by its addresses while they are few, and dumps them all
// at least every kDumpEvery fresh tables.
class Connections {
 public:
  static constexpr int kLookupLimit = 256;
  static constexpr int kDumpEvery = 6;

  // Whether the last table read the kept connections one by one.
  bool lastLookedUp() const { return m_lookedUp; }

  // What the kernel finds one socket by.
  struct Ident {
    quint8 family = 0;
    std::array<quint8, 48> id{};  // the kernel's inet_diag_sockid: ports, addresses, interface, cookie
  };

 private:
  friend SocketTable table(const KernelRoot& root, SocketOwners* owners, Connections* kept, bool fresh);
  std::optional<std::array<quint64, 5>> m_counters;
  SocketTable m_sockets;
  SocketOwners m_owners;
  QHash<quint64, Ident> m_idents;
  int m_freshLookups = 0;
  bool m_lookedUp = false;
};

// The /proc/net/{tcp,udp,raw}{,6} tables alone.
SocketTable procNetTable(const KernelRoot& root = {}, SocketOwners* owners = nullptr);
// One /proc/net table's text; `proto` is "TCP", "UDP" or "RAW".
void parseProcNet(QByteArrayView text, const QString& proto, bool v6, SocketTable& into,
                  SocketOwners* owners = nullptr);

// The process's sockets in descriptor order, read from a fresh table.
QList<SocketInfo> sockets(qint32 pid, const QList<FdInfo>& fds);
// The same from a table read once for a whole scan.
QList<SocketInfo> sockets(qint32 pid, const QList<FdInfo>& fds, const SocketTable& table);

// Distinct listening (protocol, port) pairs, ascending.
QList<ListeningPort> listeningPorts(const QList<SocketInfo>& sockets);

// Linux TCP state numbers to the words shown everywhere.
QString tcpStateName(int state);

// "*" for the all-zero address, the IPv4 text of a v4-mapped IPv6 address, "?" when unformattable.
QString address(const in_addr& v4, const in6_addr& v6, bool isV4);

// One socket record from the kernel's numbers (addresses in network order, ports in host order).
SocketInfo describe(const QString& proto, bool v6, const quint32 local[4], quint16 localPort,
                    const quint32 remote[4], quint16 remotePort, int tcpState);

}  // namespace SocketReader
