#pragma once

#include <QString>

#include "models/ProcessGroup.h"

// The texts of a group header line of the process table; the figures are the group's aggregate.
namespace ProcessGroupRow {

// "1 port", "3 ports", or a dash.
QString portsCell(const ProcessGroup& group);
QString memoryToolTip();
QString accessibilityLabel(const ProcessGroup& group, bool isExpanded);
QString accessibilityHint(bool isExpanded);

}  // namespace ProcessGroupRow
