#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Reads process and listening-port rows back out of a machine snapshot's text.
namespace SnapshotLookup {

// The cells as the snapshot wrote them ("—", "you", "unknown" included).
struct ProcessRow {
  qint32 pid = 0;
  QString user;
  QString cpu;
  QString memory;
  QString signature;
  QString path;

  bool operator==(const ProcessRow&) const = default;
};

struct PortRow {
  quint16 port = 0;
  QString proto;
  QString address;
  QString state;
  std::optional<qint32> pid;  // absent for "—": no listed process holds the socket
  QString process;

  bool operator==(const PortRow&) const = default;
};

// The rows of the section whose title line begins with `section`, split at " | "; column header
// and note lines skipped.
QList<QStringList> rows(const QString& snapshot, const QString& section);
// Every process row, in the order written (a pid may appear in both lists), and the first one of a pid.
QList<ProcessRow> processes(const QString& snapshot);
std::optional<ProcessRow> process(qint32 pid, const QString& snapshot);
// Every listening-port row in the order written, and the first one of a port.
QList<PortRow> ports(const QString& snapshot);
std::optional<PortRow> port(quint16 port, const QString& snapshot);
// When the snapshot was collected, as its first line says; absent when that line says no time.
std::optional<QDateTime> collectedAt(const QString& snapshot);

}  // namespace SnapshotLookup
