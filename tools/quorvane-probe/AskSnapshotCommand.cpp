// quorvane-probe ask-snapshot [--sections LIST]: the machine snapshot of this machine from one
// live scan. LIST is a comma list of processes, ports, findings and launch-items, or "none".
#include <QThread>

#include "AskText.h"
#include "ProbeCommand.h"
#include "platform/CPUStats.h"
#include "platform/DiskStats.h"
#include "platform/LibProc.h"
#include "platform/MemoryStats.h"
#include "services/LaunchItemScanner.h"
#include "services/MachineSnapshot.h"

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
  // The scan, ports and findings as the other commands read them: the launch jobs' findings too.
  ProbeMachine machine = probeMachine();
  if (machine.managerStalled)
    probeErr(QStringLiteral("A service manager did not answer in time: units are dated from their folders alone.\n"));
  QList<qint32> pids;
  for (const ProcessEntry& process : std::as_const(machine.scan.processes)) pids.append(process.pid);
  const CPUSnapshot cpu = CPUStats::sample(pids);
  const MemorySnapshot memory = MemoryStats::sample();
  const DiskSnapshot disk = DiskStats::sample();
  const QDateTime now = QDateTime::currentDateTimeUtc();
  QList<LaunchItem> launchItems;
  if (sections->launchItems) {
    const QList<LaunchItem> definitions = LaunchItemScanner::definitions();
    launchItems = LaunchItemScanner::merge(definitions, LaunchItemScanner::liveState(definitions));
  }

  const QString text =
      MachineSnapshot::build(machine.scan.processes, machine.ports, machine.findings, cpu, memory, disk, now, *sections,
                             launchItems);
  probeOut((text + QLatin1Char('\n')).toUtf8());
  return 0;
}

const ProbeRegistration registration({QStringLiteral("ask-snapshot"),
                                      QStringLiteral("[--sections processes,ports,findings,launch-items|none]"), run});

}  // namespace
