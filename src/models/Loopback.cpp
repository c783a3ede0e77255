/*
 * Decides whether address text names this machine itself, trying the name localhost first, then
 * IPv4, then IPv6.
 */
#include "models/Loopback.h"

#include <arpa/inet.h>

#include <cstring>

bool isLoopback(const QString& address) {
  if (address.isEmpty()) return false;
  if (address.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;

  QString text = address;
  // inet_pton takes no zone suffix, so "::1%lo" is cut to "::1" before parsing.
  const int zone = text.indexOf(QLatin1Char('%'));
  if (zone >= 0) text.truncate(zone);
  const QByteArray bytes = text.toLatin1();

  in_addr v4{};
  if (inet_pton(AF_INET, bytes.constData(), &v4) == 1)
    return (ntohl(v4.s_addr) >> 24) == 127;

  in6_addr v6{};
  if (inet_pton(AF_INET6, bytes.constData(), &v6) == 1) {
    if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
    if (IN6_IS_ADDR_V4MAPPED(&v6)) return v6.s6_addr[12] == 127;
  }
  return false;
}
