#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>

#include "models/ProcessEntry.h"

// The texts and colours of one process line of the process table; the row delegate paints them.
namespace ProcessRow {

QString dash();  // "—"
QString cpuText(const ProcessEntry& entry);
const QColor& cpuColor(const ProcessEntry& entry);  // warn above 60
QString memoryText(const ProcessEntry& entry);
QString uptimeText(const ProcessEntry& entry, const QDateTime& lastRefresh);
QString portsCell(const ProcessEntry& entry);
const QColor& portsColor(const ProcessEntry& entry);
const QColor& userColor(const ProcessEntry& entry, quint32 myUID);
QString nameToolTip(const ProcessEntry& entry);
// The name cell: the process's name, and beside it what its interpreter runs (the script's file
// name, or "inline code"); each part isolated from the other's writing direction.
QString nameText(const ProcessEntry& entry);
// Elevated when selected, else the stripe on odd lines, else clear (invalid colour).
QColor rowFill(bool isSelected, bool isAlternate);
QString accessibilityLabel(const ProcessEntry& entry);

}  // namespace ProcessRow
