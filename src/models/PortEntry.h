#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "models/HiddenSocket.h"
#include "models/ProcessEntry.h"
#include "models/SocketInfo.h"

// Who holds a port row's socket: a listed process, or no process that can be seen.
enum class PortOwner : quint8 { process, needsRoot, noProcess };

struct PortEntry {
  qint32 pid = 0;  // 0 when the owner is not a listed process
  QString processName;
  quint32 uid = 0;
  QString user;
  QString proto;
  QString localAddress;
  quint16 localPort = 0;
  QString remoteAddress;
  quint16 remotePort = 0;
  QString state;
  bool isListening = false;
  PortOwner owner = PortOwner::process;

  bool hasProcess() const { return owner == PortOwner::process; }
  // The pid, or "—" when no listed process holds the socket.
  QString pidText() const { return hasProcess() ? QString::number(pid) : QStringLiteral("\u2014"); }

  // pid/proto/local endpoint/remote endpoint
  QString id() const;
  QString processSortKey() const { return processName.toLower(); }
  // The peer of a connected socket as "addr:port"; empty for a listener or an unconnected one.
  QString remoteText() const {
    return isListening || remotePort == 0 ? QString() : SocketInfo::endpoint(remoteAddress, remotePort);
  }

  // One row per distinct id, in socket order; the first socket of each id wins.
  // `ids`, when given, receives each row's id in row order.
  static QList<PortEntry> rows(const ProcessEntry& process, const QList<SocketInfo>& sockets,
                               QStringList* ids = nullptr);

  // The row of a socket no process can be seen holding: the owner's word as its process name
  // ("needs root" or "no process") and the uid's user.
  static PortEntry hidden(const HiddenSocket& socket, const QString& user);
  static QString ownerWord(PortOwner owner);

  bool operator==(const PortEntry&) const = default;
};

size_t qHash(const PortEntry& entry, size_t seed = 0);
