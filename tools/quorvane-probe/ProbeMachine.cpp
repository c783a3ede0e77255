#include <QCoreApplication>

#include "ProbeCommand.h"
#include "services/TriageRules.h"

ProbeMachine probeMachine() {
  ProbeMachine machine;
  machine.scan = ProcessScanner::scan();
  for (ProcessEntry& process : machine.scan.processes) {
    // What the signature service reads on this platform: no verdict, and no error.
    process.signature = SignatureInfo::unknown();
    machine.ports += PortEntry::rows(process, machine.scan.sockets.value(process.pid));
  }
  machine.findings = TriageRules::evaluate(machine.scan.processes, machine.ports, {},
                                           QDateTime::currentDateTimeUtc(),
                                           qint32(QCoreApplication::applicationPid()));
  return machine;
}
