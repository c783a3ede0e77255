#include "models/SocketInfo.h"

#include <QHashFunctions>

QString SocketInfo::endpoint(const QString& address, quint16 port) {
  const QString portText = port == 0 ? QStringLiteral("*") : QString::number(port);
  if (address.contains(QLatin1Char(':')))
    return QLatin1Char('[') + address + QLatin1String("]:") + portText;
  return address + QLatin1Char(':') + portText;
}

size_t qHash(const SocketInfo& s, size_t seed) {
  return qHashMulti(seed, s.fd, s.proto, s.localAddress, s.localPort, s.remoteAddress, s.remotePort, s.state,
                    s.isListening);
}
