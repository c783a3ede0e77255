#include "models/PortEntry.h"

#include <QHashFunctions>
#include <QSet>

namespace {
QString makeId(qint32 pid, const QString& proto, const QString& localAddress, quint16 localPort,
               const QString& remoteAddress, quint16 remotePort) {
  return QString::number(pid) + QLatin1Char('/') + proto + QLatin1Char('/') +
         SocketInfo::endpoint(localAddress, localPort) + QLatin1Char('/') +
         SocketInfo::endpoint(remoteAddress, remotePort);
}
}  // namespace

QString PortEntry::id() const { return makeId(pid, proto, localAddress, localPort, remoteAddress, remotePort); }

QList<PortEntry> PortEntry::rows(const ProcessEntry& process, const QList<SocketInfo>& sockets) {
  QList<PortEntry> result;
  if (sockets.isEmpty()) return result;
  QSet<QString> seen;
  result.reserve(sockets.size());
  for (const auto& s : sockets) {
    const QString id = makeId(process.pid, s.proto, s.localAddress, s.localPort, s.remoteAddress, s.remotePort);
    if (seen.contains(id)) continue;
    seen.insert(id);
    result.append(PortEntry{process.pid, process.name, process.uid, process.user, s.proto, s.localAddress,
                            s.localPort, s.remoteAddress, s.remotePort, s.state, s.isListening});
  }
  return result;
}

size_t qHash(const PortEntry& e, size_t seed) {
  return qHashMulti(seed, e.pid, e.processName, e.uid, e.user, e.proto, e.localAddress, e.localPort,
                    e.remoteAddress, e.remotePort, e.state, e.isListening);
}
