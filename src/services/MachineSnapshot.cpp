#include "services/MachineSnapshot.h"

#include "platform/HomeFolder.h"
#include "platform/UserNames.h"

#include <unistd.h>

namespace MachineSnapshot {

Owner Owner::current() { return Owner{realHomeDirectory(), UserNames::name(getuid())}; }

QString timestamp(const QDateTime& moment) {
  return moment.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

QString build(const QList<ProcessEntry>& processes, const QList<PortEntry>& ports, const QList<Finding>& findings,
              const CPUSnapshot& cpu, const MemorySnapshot& memory, const DiskSnapshot& disk, const QDateTime& now,
              const SnapshotSections& sections, const QList<LaunchItem>& launchItems) {
  return build(processes, ports, findings, cpu, memory, disk, now, sections, launchItems, Owner::current());
}

QString build(const QList<ProcessEntry>&, const QList<PortEntry>&, const QList<Finding>&, const CPUSnapshot&,
              const MemorySnapshot&, const DiskSnapshot&, const QDateTime& now, const SnapshotSections&,
              const QList<LaunchItem>&, const Owner&) {
  return QStringLiteral("MACHINE SNAPSHOT \u2014 collected by Quorvane at ") + timestamp(now);
}

QString cell(const QString& text) { return cell(text, realHomeDirectory()); }

QString cell(const QString& text, const QString&) { return text; }

}  // namespace MachineSnapshot
