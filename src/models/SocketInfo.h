#pragma once

#include <QString>
#include <cstdint>

struct SocketInfo {
  qint32 fd = 0;
  QString proto;  // "TCP", "UDP" or "RAW"
  QString localAddress;  // numeric; "*" for the all-zero address, "?" when unformattable
  quint16 localPort = 0;
  QString remoteAddress;
  quint16 remotePort = 0;
  QString state;  // TCP state word, "BOUND"/"CONNECTED" for UDP, "—" otherwise
  bool isListening = false;

  qint32 id() const { return fd; }

  // "addr:port", IPv6 in brackets, port 0 as "*".
  static QString endpoint(const QString& address, quint16 port);
  static void appendEndpoint(QString& out, const QString& address, quint16 port);

  bool operator==(const SocketInfo&) const = default;
};

size_t qHash(const SocketInfo& socket, size_t seed = 0);
