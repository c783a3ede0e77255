#pragma once

#include <QString>

#include "models/PortGroup.h"

// The texts of a group header line of the ports table.
namespace PortGroupRow {

QString accessibilityLabel(const PortGroup& group, bool isExpanded);
QString accessibilityHint(bool isExpanded);

}  // namespace PortGroupRow
