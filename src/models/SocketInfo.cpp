/*
 * Writes socket endpoints as text and hashes sockets over the same fields that equality compares.
 */
#include "models/SocketInfo.h"

#include <QHashFunctions>

void SocketInfo::appendEndpoint(QString& out, const QString& address, quint16 port) {
  // Built in place: port rows make thousands of these on every refresh.
  if (address.contains(QLatin1Char(':'))) {
    out.append(QLatin1Char('['));
    out.append(address);
    out.append(QLatin1String("]:"));
  } else {
    out.append(address);
    out.append(QLatin1Char(':'));
  }
  if (port == 0) {
    out.append(QLatin1Char('*'));
    return;
  }
  // A port has at most five digits. They come out lowest first, 3000 as 0, 0, 0, 3, so they are
  // appended backwards.
  char digits[6];
  int n = 0;
  for (unsigned v = port; v > 0; v /= 10) digits[n++] = char('0' + v % 10);
  while (n > 0) out.append(QLatin1Char(digits[--n]));
}

QString SocketInfo::endpoint(const QString& address, quint16 port) {
  QString out;
  // Eight covers two brackets, a colon and five digits.
  out.reserve(address.size() + 8);
  appendEndpoint(out, address, port);
  return out;
}

size_t qHash(const SocketInfo& s, size_t seed) {
  return qHashMulti(seed, s.fd, s.proto, s.localAddress, s.localPort, s.remoteAddress, s.remotePort, s.state,
                    s.isListening);
}
