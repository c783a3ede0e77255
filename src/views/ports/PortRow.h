#pragma once

#include <QColor>
#include <QString>

#include "models/PortEntry.h"

// The texts and colours of one port line of the ports table; the row delegate paints them.
namespace PortRow {

// Accent on loopback, the warning colour when reachable from the network.
const QColor& portColor(const PortEntry& entry);
// Secondary on loopback, else the warning colour.
const QColor& bindColor(const PortEntry& entry);
const QColor& stateDotColor(const PortEntry& entry);
// "3 conns", "1 conn", or "—" for none.
QString connectionsText(int count);
const QColor& connectionsColor(int count);
QString exposureToolTip();
// Elevated when selected, else the stripe on alternate lines, else clear (invalid colour).
QColor rowFill(bool isSelected, bool isAlternate);
QString accessibilityLabel(const PortEntry& entry);

}  // namespace PortRow
