#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "models/ProcessEntry.h"
#include "models/SocketInfo.h"

struct PortEntry {
  qint32 pid = 0;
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

  // pid/proto/local endpoint/remote endpoint
  QString id() const;
  QString processSortKey() const { return processName.toLower(); }

  // One row per distinct id, in socket order; the first socket of each id wins.
  // `ids`, when given, receives each row's id in row order.
  static QList<PortEntry> rows(const ProcessEntry& process, const QList<SocketInfo>& sockets,
                               QStringList* ids = nullptr);

  bool operator==(const PortEntry&) const = default;
};

size_t qHash(const PortEntry& entry, size_t seed = 0);
