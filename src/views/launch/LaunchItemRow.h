#pragma once

#include <QColor>
#include <QString>

#include "models/LaunchItem.h"

// The texts and colours of one line of the launch items table; the row delegate paints them.
namespace LaunchItemRow {

QString dash();  // "—"
QString tooLargeText();  // "too large to read"
QString kindWord(const LaunchItem& item);   // its manager: "System" or "User"; "Autostart" for an entry
QString scopeWord(const LaunchItem& item);  // "User", "Global" or "Apple"
const QColor& scopeColor(const LaunchItem& item);
QString pidText(const LaunchItem& item);
const QColor& pidColor(const LaunchItem& item);
// The last path component of the program, or "—".
QString programText(const LaunchItem& item);
const QColor& programColor(const LaunchItem& item);
// The whole program text, empty without one.
QString programToolTip(const LaunchItem& item);
// Only a program given by an absolute path has a signature worth showing.
bool showsSignature(const LaunchItem& item);
// The symbol of a job without a known running process.
QString kindSymbol(const LaunchItem& item);
// Elevated when selected, else the stripe on alternate lines, else clear (invalid colour).
QColor rowFill(bool isSelected, bool isAlternate);
QString accessibilityLabel(const LaunchItem& item);

}  // namespace LaunchItemRow
