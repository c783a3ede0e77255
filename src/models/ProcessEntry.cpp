/*
 * Gives a process row its port text, sort keys, load-independent comparison and hash. Sort keys
 * replace missing values with extremes so that such rows gather at one end, and portsSortKey()
 * relies on listeningPorts being ascending. The entry's hash covers the CPU and memory figures, as
 * == does, so it can change between refreshes while sameButLoad() still reports equality.
 */
#include "models/ProcessEntry.h"

#include <QHashFunctions>
#include <QStringList>
#include <limits>

size_t qHash(const ListeningPort& port, size_t seed) { return qHashMulti(seed, port.proto, port.port); }

QString ProcessEntry::portsText() const {
  QStringList parts;
  parts.reserve(listeningPorts.size());
  for (const auto& port : listeningPorts) {
    QString text = QString::number(port.port);
    // TCP is the unmarked case: port 53 on both protocols reads "53, 53/udp".
    if (port.proto == QLatin1String("UDP")) text += QLatin1String("/udp");
    parts << text;
  }
  return parts.join(QLatin1String(", "));
}

qint64 ProcessEntry::portsSortKey() const {
  // Lies above any 16-bit port, so rows without ports come last in ascending order.
  if (listeningPorts.isEmpty()) return std::numeric_limits<qint64>::max();
  return listeningPorts.first().port;
}

QString ProcessEntry::signatureSortKey() const {
  // "~" follows ASCII letters and digits in a plain comparison, so entries without a signature
  // sort after labels starting with those.
  if (!signature) return QStringLiteral("~");
  return signingLabel(*signature);
}

bool ProcessEntry::sameButLoad(const ProcessEntry& other) const {
  // Every field but cpu and rss; a field added to the entry belongs here too.
  static_assert(sizeof(void*) != 8 || sizeof(ProcessEntry) == 488, "a new field of ProcessEntry: compare it here");
  return pid == other.pid && ppid == other.ppid && uid == other.uid && isAccessible == other.isAccessible &&
         startTime == other.startTime && name == other.name && user == other.user && path == other.path &&
         listeningPorts == other.listeningPorts && signature == other.signature && image == other.image &&
         script == other.script;
}

size_t qHash(const ProcessEntry& e, size_t seed) {
  seed = qHashMulti(seed, e.pid, e.ppid, e.uid, e.user, e.name, e.path.value_or(QString()), e.path.has_value(),
                    e.startTime);
  seed = qHashMulti(seed, e.cpu.value_or(-1.0), e.cpu.has_value(), e.rss.value_or(0), e.rss.has_value(),
                    e.listeningPorts, e.isAccessible, e.signature.has_value());
  if (e.signature) seed = qHash(*e.signature, seed);
  if (e.image) seed = qHash(*e.image, seed);
  if (e.script) seed = qHash(*e.script, seed);
  return seed;
}

size_t qHash(const ImageIdentity& image, size_t seed) {
  // Includes code, which sameFile() ignores, to agree with ==.
  return qHashMulti(seed, image.device, image.inode, image.rootDevice, image.rootInode, image.mountNamespace, image.code);
}
