/*
 * Words a port group's header line as one label, such as "node, group of 3 ports, collapsed", and
 * takes the hint unchanged from ProcessGroupRow.
 */
#include "views/ports/PortGroupRow.h"

#include "views/processes/ProcessGroupRow.h"

QString PortGroupRow::accessibilityLabel(const PortGroup& group, bool isExpanded) {
  return group.title + QStringLiteral(", group of ") + QString::number(group.members.size()) +
         QStringLiteral(" ports, ") + (isExpanded ? QStringLiteral("expanded") : QStringLiteral("collapsed"));
}

QString PortGroupRow::accessibilityHint(bool isExpanded) { return ProcessGroupRow::accessibilityHint(isExpanded); }
