#include <QCoreApplication>
#include <QHash>

#include "ProbeCommand.h"
#include "platform/CodeSignatureReader.h"
#include "services/LaunchJobLookup.h"
#include "services/TriageRules.h"

ProbeMachine probeMachine() {
  ProbeMachine machine;
  machine.scan = ProcessScanner::scan();
  // The signatures the window's store reads: the image each process runs, judged in its own root,
  // once per image; a process whose image cannot be read by its path as before.
  QHash<QString, SignatureInfo> byPath;
  QHash<ImageIdentity, SignatureInfo> byImage;
  for (ProcessEntry& process : machine.scan.processes) {
    if (process.image) {
      auto found = byImage.constFind(*process.image);
      if (found == byImage.constEnd())
        found = byImage.insert(*process.image, CodeSignatureReader::read(process.pid, process.path));
      process.signature = *found;
    } else if (machine.scan.deletedExecutables.contains(process.pid)) {
      process.signature = CodeSignatureReader::replacedImage();
    } else if (process.path) {
      auto found = byPath.constFind(*process.path);
      if (found == byPath.constEnd()) found = byPath.insert(*process.path, CodeSignatureReader::read(*process.path));
      process.signature = *found;
    }
    machine.ports += PortEntry::rows(process, machine.scan.sockets.value(process.pid));
  }
  machine.ports += ProcessScanner::hiddenRows(machine.scan.hiddenSockets);
  // The launch jobs as the window's store finds them: the unit of each process, dated by its
  // file and drop-ins.
  QList<LaunchJobLookup::Process> processes;
  for (const ProcessEntry& process : std::as_const(machine.scan.processes))
    processes << LaunchJobLookup::Process{process.pid, process.uid, std::nullopt};
  const QHash<qint32, LaunchJobInfo> jobs = LaunchJobLookup::jobs(LaunchOriginResolver::shared(), processes);
  machine.managerStalled = LaunchJobLookup::managerStalled();
  machine.findings = TriageRules::evaluate(machine.scan.processes, machine.ports, jobs,
                                           QDateTime::currentDateTimeUtc(),
                                           qint32(QCoreApplication::applicationPid()));
  return machine;
}
