/*
 * Turns a process's sockets, or one socket without a visible owner, into port rows. makeId()
 * builds the key for both id() and rows(), so the ids handed out with the rows match what each row
 * later returns. That key leaves out state, user and owner, so sockets differing only there share
 * one id.
 */
#include "models/PortEntry.h"

#include <QHashFunctions>
#include <QSet>

namespace {
QString makeId(qint32 pid, const QString& proto, const QString& localAddress, quint16 localPort,
               const QString& remoteAddress, quint16 remotePort) {
  QString id;
  id.reserve(12 + proto.size() + localAddress.size() + remoteAddress.size() + 18);
  id.append(QString::number(pid));
  id.append(QLatin1Char('/'));
  id.append(proto);
  id.append(QLatin1Char('/'));
  SocketInfo::appendEndpoint(id, localAddress, localPort);
  id.append(QLatin1Char('/'));
  SocketInfo::appendEndpoint(id, remoteAddress, remotePort);
  return id;
}
}  // namespace

QString PortEntry::id() const { return makeId(pid, proto, localAddress, localPort, remoteAddress, remotePort); }

QList<PortEntry> PortEntry::rows(const ProcessEntry& process, const QList<SocketInfo>& sockets, QStringList* ids) {
  QList<PortEntry> result;
  // Leaves ids untouched; the appends below likewise add to whatever the caller's list already
  // holds.
  if (sockets.isEmpty()) return result;
  QSet<QString> seen;
  result.reserve(sockets.size());
  for (const auto& s : sockets) {
    const QString id = makeId(process.pid, s.proto, s.localAddress, s.localPort, s.remoteAddress, s.remotePort);
    if (seen.contains(id)) continue;
    seen.insert(id);
    // Appended only together with a row, after the duplicate check, which keeps the new ids and
    // the result in step.
    if (ids) ids->append(id);
    result.append(PortEntry{process.pid, process.name, process.uid, process.user, s.proto, s.localAddress,
                            s.localPort, s.remoteAddress, s.remotePort, s.state, s.isListening});
  }
  return result;
}

QString PortEntry::ownerWord(PortOwner owner) {
  switch (owner) {
    // A listed process goes by its own name, so it gets the empty string.
    case PortOwner::process: break;
    case PortOwner::needsRoot: return QStringLiteral("needs root");
    case PortOwner::noProcess: return QStringLiteral("no process");
  }
  return QString();
}

PortEntry PortEntry::hidden(const HiddenSocket& socket, const QString& user) {
  const SocketInfo& s = socket.socket;
  PortEntry row{0, QString(), socket.uid, user, s.proto, s.localAddress, s.localPort, s.remoteAddress,
                s.remotePort, s.state, s.isListening};
  // The initialiser above stops before owner, which would stay at process. It must be set before
  // ownerWord() reads it for the name on the next line.
  row.owner = socket.needsRoot ? PortOwner::needsRoot : PortOwner::noProcess;
  row.processName = ownerWord(row.owner);
  return row;
}

size_t qHash(const PortEntry& e, size_t seed) {
  return qHashMulti(seed, e.pid, e.processName, e.uid, e.user, e.proto, e.localAddress, e.localPort,
                    e.remoteAddress, e.remotePort, e.state, e.isListening, int(e.owner));
}
