#pragma once

#include <QHash>
#include <QString>

#include "platform/SocketReader.h"

// The kernel's NETLINK_SOCK_DIAG requests over an open socket of that family: whole dumps of a
// protocol, and kept TCP connections asked for one by one. Each returns false when the kernel
// refused or failed it, leaving the tables it was given as they were.
namespace SockDiag {

constexpr int kTcpListen = 10;  // TCP_LISTEN in the kernel's numbering
constexpr quint32 kAllStates = ~0u;
constexpr quint32 kListenOnly = 1u << kTcpListen;

using Idents = QHash<quint64, SocketReader::Connections::Ident>;

// Every socket of one family and protocol in `states`; `proto` names them ("UDP", "RAW").
bool dumpFamily(int sock, int family, int protocol, const QString& proto, quint32 states, quint32 seq,
                SocketTable& into, SocketOwners* owners, Idents* idents = nullptr);
// TCP of both families in one walk of the kernel's connection hash where it can, else one per family.
bool dumpTcp(int sock, quint32 states, quint32& seq, SocketTable& into, SocketOwners* owners,
             Idents* idents = nullptr);
// The kept connections as the kernel has them now, found by their addresses and cookie; those
// gone, or whose addresses now lead to another socket, are left out.
bool lookUp(int sock, quint32& seq, const Idents& kept, SocketTable& into, SocketOwners& owners, Idents& idents);

}  // namespace SockDiag
