// quorvane-probe ask-snapshot [--sections LIST]: the machine snapshot of this machine from one
// live scan. LIST is a comma list of processes, ports, findings and launch-items, or "none".
#include <QCoreApplication>
#include <QThread>

#include "AskText.h"
#include "ProbeCommand.h"
#include "platform/CPUStats.h"
#include "platform/CodeSignatureReader.h"
#include "platform/DiskStats.h"
#include "platform/LibProc.h"
#include "platform/MemoryStats.h"
#include "services/LaunchItemScanner.h"
#include "services/MachineSnapshot.h"
#include "services/ProcessScanner.h"
#include "services/TriageRules.h"

namespace {

std::optional<SnapshotSections> sectionsFrom(const QString& list) {
  SnapshotSections sections{false, false, false, false};
  if (list == QLatin1String("none")) return sections;
  for (const QString& word : list.split(QLatin1Char(','))) {
    if (word == QLatin1String("processes")) sections.processes = true;
    else if (word == QLatin1String("ports")) sections.ports = true;
    else if (word == QLatin1String("findings")) sections.findings = true;
    else if (word == QLatin1String("launch-items")) sections.launchItems = true;
    else return std::nullopt;
  }
  return sections;
}

int run(const QStringList& args) {
  const QString name = QStringLiteral("ask-snapshot");
  const QString sectionsOption = QStringLiteral("--sections");
  QStringList positional;
  QHash<QString, QString> values;
  if (!AskText::parse(name, args, {sectionsOption}, {}, positional, values)) return 2;
  std::optional<SnapshotSections> sections = SnapshotSections{};
  if (values.contains(sectionsOption)) sections = sectionsFrom(values.value(sectionsOption));
  if (!positional.isEmpty() || !sections) {
    probeErr(QStringLiteral("ask-snapshot: --sections takes a comma list of processes, ports, findings and "
                            "launch-items, or none\n"));
    return 2;
  }

  // Rates need a previous reading; one second apart, as the load command does.
  CPUStats::sample(LibProc::pids());
  DiskStats::sample();
  QThread::sleep(1);
  ProcessScanner::Result scan = ProcessScanner::scan();
  QList<qint32> pids;
  QList<PortEntry> ports;
  for (ProcessEntry& process : scan.processes) {
    process.signature = CodeSignatureReader::read(process.pid, process.path);
    pids.append(process.pid);
    ports += PortEntry::rows(process, scan.sockets.value(process.pid));
  }
  ports += ProcessScanner::hiddenRows(scan.hiddenSockets);
  const CPUSnapshot cpu = CPUStats::sample(pids);
  const MemorySnapshot memory = MemoryStats::sample();
  const DiskSnapshot disk = DiskStats::sample();
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const QList<Finding> findings =
      TriageRules::evaluate(scan.processes, ports, {}, now, qint32(QCoreApplication::applicationPid()));
  QList<LaunchItem> launchItems;
  if (sections->launchItems) {
    const QList<LaunchItem> definitions = LaunchItemScanner::definitions();
    launchItems = LaunchItemScanner::merge(definitions, LaunchItemScanner::liveState(definitions));
  }

  const QString text =
      MachineSnapshot::build(scan.processes, ports, findings, cpu, memory, disk, now, *sections, launchItems);
  probeOut((text + QLatin1Char('\n')).toUtf8());
  return 0;
}

const ProbeRegistration registration({QStringLiteral("ask-snapshot"),
                                      QStringLiteral("[--sections processes,ports,findings,launch-items|none]"), run});

}  // namespace
