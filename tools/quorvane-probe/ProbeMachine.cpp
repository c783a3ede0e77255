#include <QCoreApplication>
#include <QHash>
#include <QtConcurrent>

#include "ProbeCommand.h"
#include "platform/CodeSignatureReader.h"
#include "platform/PackageIndex.h"
#include "platform/PackageOrigins.h"
#include "services/LaunchJobLookup.h"
#include "services/ProcessScripts.h"
#include "services/TriageRules.h"

QFuture<void> readPackagesAhead() {
  const CodeSignatureReader::Roots roots;
  return QtConcurrent::run([roots] {
    PackageIndex::shared(roots.packages);
    if (roots.apt) PackageOrigins::shared(*roots.apt);
  });
}

QHash<QString, SignatureInfo> signaturesOf(const QStringList& paths) {
  const QList<SignatureInfo> read =
      QtConcurrent::blockingMapped(paths, [](const QString& path) { return CodeSignatureReader::read(path); });
  QHash<QString, SignatureInfo> out;
  for (qsizetype i = 0; i < paths.size(); ++i) out.insert(paths.at(i), read.at(i));
  return out;
}

ProbeMachine probeMachine(const std::function<void()>& managerStalled) {
  ProbeMachine machine;
  // The package databases take longest to read and need nothing of the scan: read while the processes are.
  QFuture<void> packages = readPackagesAhead();
  machine.scan = ProcessScanner::scan();
  // The launch jobs as the window's store finds them: the unit of each process, dated by its file and drop-ins. A
  // manager that does not answer is waited for alongside the signatures, and said as soon as it is known.
  QList<LaunchJobLookup::Process> processes;
  for (const ProcessEntry& process : std::as_const(machine.scan.processes))
    processes << LaunchJobLookup::Process{process.pid, process.uid, std::nullopt};
  QFuture<QHash<qint32, LaunchJobInfo>> jobs = QtConcurrent::run(
      [processes] { return LaunchJobLookup::jobs(LaunchOriginResolver::shared(), processes); });
  // The signatures the window's store reads: the image each process runs, judged in its own root, once per image
  // (the images read side by side); a process whose image cannot be read by its path as before.
  QHash<ImageIdentity, qsizetype> firstOfImage;
  QHash<QString, qsizetype> firstOfPath;
  QList<qsizetype> readers;
  for (qsizetype i = 0; i < machine.scan.processes.size(); ++i) {
    const ProcessEntry& process = machine.scan.processes.at(i);
    if (process.image) {
      if (!firstOfImage.contains(*process.image)) {
        firstOfImage.insert(*process.image, i);
        readers << i;
      }
    } else if (!machine.scan.deletedExecutables.contains(process.pid) && process.path &&
               !firstOfPath.contains(*process.path)) {
      firstOfPath.insert(*process.path, i);
      readers << i;
    }
  }
  const QList<ProcessEntry>& scanned = machine.scan.processes;
  QFuture<SignatureInfo> signatures = QtConcurrent::mapped(readers, [&scanned](qsizetype i) {
    const ProcessEntry& process = scanned.at(i);
    return process.image ? CodeSignatureReader::read(process.pid, process.path)
                         : CodeSignatureReader::read(*process.path);
  });
  const QHash<qint32, LaunchJobInfo> jobsFound = jobs.result();
  machine.managerStalled = LaunchJobLookup::managerStalled();
  if (machine.managerStalled && managerStalled) managerStalled();
  const QList<SignatureInfo> read = signatures.results();
  QHash<qsizetype, SignatureInfo> byReader;
  for (qsizetype r = 0; r < readers.size(); ++r) byReader.insert(readers.at(r), read.at(r));
  for (ProcessEntry& process : machine.scan.processes) {
    if (process.image)
      process.signature = byReader.value(firstOfImage.value(*process.image));
    else if (machine.scan.deletedExecutables.contains(process.pid))
      process.signature = CodeSignatureReader::replacedImage();
    else if (process.path)
      process.signature = byReader.value(firstOfPath.value(*process.path));
    machine.ports += PortEntry::rows(process, machine.scan.sockets.value(process.pid));
  }
  // What each interpreter runs, as the window's refresh reads it.
  ProcessScripts::shared().attach(machine.scan.processes);
  machine.ports += ProcessScanner::hiddenRows(machine.scan.hiddenSockets);
  packages.waitForFinished();
  machine.findings = TriageRules::evaluate(machine.scan.processes, machine.ports, jobsFound,
                                           QDateTime::currentDateTimeUtc(),
                                           qint32(QCoreApplication::applicationPid()));
  return machine;
}
