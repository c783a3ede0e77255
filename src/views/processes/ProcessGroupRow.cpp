/*
 * Words a process group's header line from the group's title, members and aggregate, keeping no
 * state of its own.
 */
#include "views/processes/ProcessGroupRow.h"

#include "views/processes/ProcessRow.h"

QString ProcessGroupRow::portsCell(const ProcessGroup& group) {
  const qsizetype n = group.aggregate.listeningPorts.size();
  // A group without listening ports shows the dash that ProcessRow supplies.
  if (n < 1) return ProcessRow::dash();
  return QString::number(n) + QStringLiteral(" port") + (n == 1 ? QString() : QStringLiteral("s"));
}

QString ProcessGroupRow::memoryToolTip() {
  // For example, two processes sharing the same 50 MB add 100 MB to the sum.
  return QStringLiteral(
      "Sum of each process's RSS. Memory shared between these processes is counted once per process, so this "
      "overstates real usage.");
}

QString ProcessGroupRow::accessibilityLabel(const ProcessGroup& group, bool isExpanded) {
  return group.title + QStringLiteral(", group of ") + QString::number(group.members.size()) +
         QStringLiteral(" processes, ") + (isExpanded ? QStringLiteral("expanded") : QStringLiteral("collapsed"));
}

QString ProcessGroupRow::accessibilityHint(bool isExpanded) {
  return isExpanded ? QStringLiteral("Collapses the group") : QStringLiteral("Expands the group");
}
